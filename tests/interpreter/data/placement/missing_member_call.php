/* A call right after a member that does not exist calls nothing, not even the function met before it in
the chain; it gives undefined and one diagnostic that names the missing member.
expect:
undefined
undefined
undefined
undefined
undefined
3
end
*/
class el {
  public function render($x) {
    $object->log('render ran');
    return $this;
  }
}
/* placed */
$e = new el();
$object->log($e->render->nosuch(2)); /* diagnostic: no method 'nosuch' on the function 'render' */
$object->log($e->nosuch(1)); /* diagnostic: no method 'nosuch' on an instance of 'el' */
$object->log($e->missing->render(1)); /* diagnostic: call of a value that is not a function: undefined */
$p = ['child' => $e];
$object->log($p['child']->rendr()); /* diagnostic: no method 'rendr' on an instance of 'el' */
$size = function($t) {
  return 3;
};
$tools = ['size' => $size];
$object->log($tools->size->nosuch('abc')); /* diagnostic: no method 'nosuch' on the function 'size' */
$object->log($tools->size('abc'));
$object->log('end');
