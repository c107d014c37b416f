/* "sort" sorts in place: a comparator answering 1 places its first argument first.
expect:
[9,6,5,4,3,2,1,1]
["apple","banana","fig","pear"]
["pear","fig","banana","apple"]
["c","a","b"]
[{"n":1},{"n":2},{"n":3}]
2000
1
*/
$n = [3, 1, 4, 1, 5, 9, 2, 6];
$object->sort($n, function($a, $b) {
  if ($a > $b) {
    return 1;
  }
  return -1;
});
$object->log($n);
$t = ['pear', 'apple', 'fig', 'banana'];
$object->sort($t, $object->strings->compare);
$object->log($t);
$object->sort($t, function($a, $b) {
  return $object->strings->compare($b, $a);
});
$object->log($t);
$kept = ['c', 'a', 'b'];
$object->sort($kept, function($a, $b) {
  return 5;
});
$object->log($kept);
$objects = [['n' => 2], ['n' => 1], ['n' => 3]];
$object->sort($objects, function($a, $b) {
  if ($a['n'] < $b['n']) {
    return 1;
  }
  if ($a['n'] > $b['n']) {
    return -1;
  }
  return 0;
});
$object->log($objects);
$list = [];
for ($i = 0; $i < 2000; $i++) {
  $list[] = 'k' . $math->random_number(0, 99999);
}
$object->sort($list, function($a, $b) {
  return $object->strings->compare($a, $b);
});
$ordered = 1;
for ($i = 1; $i < 2000; $i++) {
  if ($object->strings->compare($list[$i - 1], $list[$i]) < 0) {
    $ordered = 0;
  }
}
$object->log($list->length);
$object->log($ordered);
