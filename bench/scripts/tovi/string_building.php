/* Building a text piece by piece. */
$s = '';
$i = 0;
while ($i < 20000) {
  $s = $s . 'ab';
  $i++;
}
$object->log($i);
