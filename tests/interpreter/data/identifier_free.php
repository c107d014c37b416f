/* A statement that names nothing runs once; later runs reuse its first result, so "return [];" hands out
the same array object on every call, while a statement that names a variable runs every time.
expect:
[1]
1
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
