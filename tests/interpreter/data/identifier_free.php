/* A statement that names nothing may reuse its first result only when that result holds no object:
"return [];" makes a new array on every call, so what one caller pushes the other never sees, while
"return 5;" may be reused. A statement that names a variable runs every time.
expect:
[]
0
10
[1]
[2]
*/
$f = function() {
  return [];
};
$a = $f();
$b = $f();
$a[]= 1;
$object->log($b);
$object->log($a == $b);
$g = function() {
  return 5;
};
$object->log($g() + $g());
$h = function($x) {
  return [$x];
};
$p = $h(1);
$q = $h(2);
$object->log($p);
$object->log($q);
