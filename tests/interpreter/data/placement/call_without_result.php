/* A call that delivers nothing gives nothing: the assigned variable ends up undefined, never the
function that was called.
expect:
x
undefined
undefined
y
undefined
z
undefined
*/
$r = $object->log('x');
$object->log($r);
$quiet = async function() {
  $k = 1;
};
$a = $quiet();
$object->log($a);
$holder = ['logger' => $object];
$h = $holder->logger->log('y');
$object->log($h);
$w = $holder['logger']->log('z');
$object->log($w);
