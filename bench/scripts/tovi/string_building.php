/* Building a text piece by piece. */
$s = '';
$i = 0;
while ($i < __N__) {
  $s = $s . 'ab';
  $i++;
}
$object->log($i);
