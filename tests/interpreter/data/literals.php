/* Object literals keep their source order; an empty literal is an empty list.
expect:
b=1
a=2
c=3
3
1
2
[3,1,2]
[7]
[]
{"k":"v"}
0
3
x
*/
$o = ['b' => 1, 'a' => 2, 'c' => 3];
foreach ($o as $k => $v) {
  $object->log($k . '=' . $v);
}
$l = [3, 1, 2];
foreach ($l as $v) {
  $object->log($v);
}
$object->log($l);
$one = [7];
$object->log($one);
$empty = [];
$object->log($empty);
$single = ['k' => 'v'];
$object->log($single);
$object->log($empty->length);
$object->log($l->length);
$nested = ['inner' => ['deep' => 'x']];
$object->log($nested['inner']['deep']);
