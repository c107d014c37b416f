/* List built-ins of "object".
expect:
3
[1,2]
1
[2,3]
undefined
["first",2,3]
[[1,2,3],[4,5,6],[7,8,9],[10]]
[[1,2,3,4,5,6,7,8,9,10]]
[]
[3,2,1]
[1,2,3]
z=3
y=2
x=1
[1,2,3,4]
[1,2,"x"]
[1,2]
["k","n"]
["v",2]
1
0
1
1
0
1
0
array
1
[1]
[2,3]
[1,4,5]
[5]
[1,4]
[{"a":1,"b":""},"x",2]
[{"id":1}]
*/
$a = [1, 2, 3];
$object->log($object->array_shift($a));
$object->log($a);
$b = [1, 2, 3];
$object->log($object->array_pop($b));
$object->log($b);
$empty = [];
$object->log($object->array_shift($empty));
$object->array_unshift($b, 'first');
$object->log($b);
$ten = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10];
$object->log($object->partition($ten, 3));
$object->log($object->partition($ten, 20));
$object->log($object->partition($empty, 2));
$l = [1, 2, 3];
$r = $object->reverse($l);
$object->log($r);
$object->log($l);
$m = ['x' => 1, 'y' => 2, 'z' => 3];
$rm = $object->reverse($m);
foreach ($rm as $k => $v) {
  $object->log($k . '=' . $v);
}
$object->log($object->merge_arrays([1, 2, 2, 3], [3, 4, 1]));
$c1 = [1, 2];
$c2 = ['x'];
$object->log($object->concat($c1, $c2));
$object->log($c1);
$map = ['k' => 'v', 'n' => 2];
$object->log($object->keys($map));
$object->log($object->values($map));
$object->log($object->equals($object->keys($l), $l));
$object->log($object->item_is_array($map));
$object->log($object->item_is_array($map, 1));
$object->log($object->item_is_array($l));
$object->log($object->item_is_array('text', 1));
$object->log($object->item_is_object($map));
$object->log($object->item_is_object(5));
$created = $object->create();
$object->log($object->typeof($created));
$w = [2, 1, 2];
$object->log($object->remove_item($w, 2) == NULL);
$object->log($w);
$s = [1, 2, 3, 4, 5];
$object->log($object->splice($s, 1, 2));
$object->log($s);
$object->log($object->splice($s, 2, 10));  /* diagnostic: splice: range (2, 10) cut to a list of 3 items */
$object->log($s);
$j = $object->fromJSON('[{"a":1,"b":null},{"a":1,"b":""},"",{},"x","x",2]');
$object->log($object->array_unique($j));
$object->log($object->array_unique([['id' => 1, 'at' => 5], ['id' => 1, 'at' => 6]], ['at']));
