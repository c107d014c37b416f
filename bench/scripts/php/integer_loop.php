<?php
$i = 0;
$sum = 0;
while ($i < __N__) {
  $sum = $sum + $i;
  $i++;
}
echo $sum, "\n";
