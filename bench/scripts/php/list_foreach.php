<?php
$list = [];
$i = 0;
while ($i < __N__) {
  $list[] = $i;
  $i++;
}
$sum = 0;
foreach ($list as $v) {
  $sum = $sum + $v;
}
echo $sum, "\n";
