<?php
$s = '';
$i = 0;
while ($i < 20000) {
  $s = $s . 'ab';
  $i++;
}
echo $i, "\n";
