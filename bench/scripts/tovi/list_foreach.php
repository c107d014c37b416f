/* Building a list with pushes, then summing it with foreach. */
$list = [];
$i = 0;
while ($i < __N__) {
  $list[]= $i;
  $i++;
}
$sum = 0;
foreach ($list as $v) {
  $sum = $sum + $v;
}
$object->log($sum);
