<?php
$i = 0;
$sum = 0;
while ($i < 100000) {
  $sum = $sum + $i;
  $i++;
}
echo $sum, "\n";
