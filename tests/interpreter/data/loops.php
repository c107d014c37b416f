/* while and the three-clause for: the initialisation runs once, the condition before each pass, the step
after each pass.
expect:
while 0
while 1
while 2
3
for 0
for 1
for 2
3
10
init
cond
body 0
step
cond
body 1
step
cond
2
*/
$i = 0;
while ($i < 3) {
  $object->log('while ' . $i);
  $i++;
}
$object->log($i);
for ($j = 0; $j < 3; $j++) {
  $object->log('for ' . $j);
}
$object->log($j);
$total = 0;
for ($k = 1; $k < 5; $k++) {
  $total = $total + $k;
}
$object->log($total);
for ($m = 0; $m < 0; $m++) {
  $object->log('never');
}
$trace = function($what, $value) {
  $object->log($what);
  return $value;
};
for ($p = $trace('init', 0); $trace('cond', $p < 2); $p = $trace('step', $p + 1)) {
  $object->log('body ' . $p);
}
$object->log($p);
