/* if / else if / else: every condition is evaluated, in source order, before a branch runs; the first
true branch runs. Truth of conditions: texts by their first significant character, numbers when not 0,
objects and functions true, undefined, NULL and nothing false.
expect:
second
3
else ran
5
after
yes is true
0.5 is false
12abc is true
object is true
function is true
undefined is false
NULL is false
empty text is false
and or
*/
$calls = 0;
$check = function($v) {
  $calls = $calls + 1;
  return $v;
};
if ($check(0)) {
  $object->log('first');
} else if ($check(1)) {
  $object->log('second');
} else if ($check(1)) {
  $object->log('third');
} else {
  $object->log('last');
}
$object->log($calls);
if ($check(0)) {
  $object->log('no');
} else if ($check(0)) {
  $object->log('no');
} else {
  $object->log('else ran');
}
$object->log($calls);
if (0) {
  $object->log('never');
}
$object->log('after');
if ('yes') {
  $object->log('yes is true');
}
if ('0.5') {
  $object->log('0.5 is true');
} else {
  $object->log('0.5 is false');
}
if ('12abc') {
  $object->log('12abc is true');
}
$o = ['a' => 1];
if ($o) {
  $object->log('object is true');
}
if ($check) {
  $object->log('function is true');
}
if ($nosuchvariable) {
  $object->log('undefined is true');
} else {
  $object->log('undefined is false');
}
if (NULL) {
  $object->log('NULL is true');
} else {
  $object->log('NULL is false');
}
if ('') {
  $object->log('empty text is true');
} else {
  $object->log('empty text is false');
}
if (1 == 1 && 2 > 1 || 0) {
  $object->log('and or');
}
