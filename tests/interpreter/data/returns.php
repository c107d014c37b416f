/* return inside loops ends the loop and the function; the value reaches the caller.
expect:
1
-1
4
1-1
found
missing
*/
class Finder {
  public function look($items) {
    foreach ($items as $item) {
      if ($item == 'x') {
        return 'found';
      }
    }
    return 'missing';
  }
}
$find = function($list, $x) {
  foreach ($list as $i => $v) {
    if ($v == $x) {
      return $i;
    }
  }
  return -1;
};
$object->log($find([5, 6, 7], 6));
$object->log($find([5, 6, 7], 9));
$count = function() {
  $n = 0;
  while ($n < 100) {
    $n++;
    if ($n == 4) {
      return $n;
    }
  }
  return 0;
};
$object->log($count());
$nested = function() {
  for ($i = 0; $i < 3; $i++) {
    foreach ([1, 2] as $v) {
      if ($i == 1) {
        return $i . '-' . $v;
      }
    }
  }
  return 'none';
};
$object->log($nested());
$finder = new Finder();
$object->log($finder->look(['a', 'x', 'b']));
$object->log($finder->look(['a']));
