/* An async function called without await runs detached: the caller goes on at once, the body runs as its
own chain. An ordinary call finishes before the next statement starts.
expect:
inside g
after g
after call
body a
end
*/
$g = function() {
  $object->log('inside g');
};
$g();
$object->log('after g');
$go = 0;
$done = 0;
$task = async function($name) {
  while ($go == 0) {
    $spin = 1;
  }
  $object->log('body ' . $name);
  $done = 1;
};
$task('a');
$object->log('after call');
$go = 1;
while ($done == 0) {
  $spin = 2;
}
$object->log('end');
