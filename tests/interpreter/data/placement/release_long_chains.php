/* Dropping the last reference to a long chain frees it whatever its shape: a linked list of maps, lists
nested in lists, and instances linked through a member; the program goes on afterwards.
expect:
200000 links
dropped the map chain
20000 lists
dropped the nested lists
20000 instances
dropped the instance chain
*/
class chain_link {
  public $next = 0;
}
/* placed */
$root = ['next' => 0];
$cur = $root;
$i = 0;
while ($i < 200000) {
  $n = ['next' => 0];
  $cur['next'] = $n;
  $cur = $n;
  $i++;
}
$object->log($i . ' links');
$n = 0;
$cur = 0;
$root = 0;
$object->log('dropped the map chain');
$nested = [];
$i = 0;
while ($i < 20000) {
  $nested = [$nested];
  $i++;
}
$object->log($i . ' lists');
$nested = 0;
$object->log('dropped the nested lists');
$first = new chain_link();
$cur = $first;
$i = 0;
while ($i < 20000) {
  $n = new chain_link();
  $cur->next = $n;
  $cur = $n;
  $i++;
}
$object->log($i . ' instances');
$n = 0;
$cur = 0;
$first = 0;
$object->log('dropped the instance chain');
