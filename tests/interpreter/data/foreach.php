/* foreach over lists and maps, in both forms; the loop variables keep their last values afterwards.
expect:
10
20
30
0:10
1:20
2:30
2,30
b=1
a=2
c=3
1
2
3
c,3
done
*/
$list = [10, 20, 30];
foreach ($list as $v) {
  $object->log($v);
}
foreach ($list as $i => $v) {
  $object->log($i . ':' . $v);
}
$object->log($i . ',' . $v);
$map = ['b' => 1, 'a' => 2, 'c' => 3];
foreach ($map as $k => $v) {
  $object->log($k . '=' . $v);
}
foreach ($map as $v) {
  $object->log($v);
}
$object->log($k . ',' . $v);
$none = [];
foreach ($none as $v) {
  $object->log('never');
}
$object->log('done');
