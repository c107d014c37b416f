<?php
$s = '';
$i = 0;
while ($i < __N__) {
  $s = $s . 'ab';
  $i++;
}
echo $i, "\n";
