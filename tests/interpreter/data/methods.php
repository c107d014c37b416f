/* Method activations keep their own locals across nested calls, take the defaults of missing parameters,
ignore surplus arguments, and an assignment in a method makes a local even when an outer context has the name.
expect:
0
1
2
3
3
hello ann
hi bob
hey cy
1
2
*/
class Walker {
  public function depth($k) {
    $mine = $k;
    if ($k > 0) {
      $this->depth($k - 1);
    }
    $object->log($mine);
    return $mine;
  }
}
class Greeter {
  public function greet($name, $greeting = 'hello') {
    return $greeting . ' ' . $name;
  }
}
class Box {
  public function setn() {
    $n = 2;
    return $n;
  }
}
$w = new Walker();
$object->log($w->depth(3));
$g = new Greeter();
$object->log($g->greet('ann'));
$object->log($g->greet('bob', 'hi'));
$object->log($g->greet('cy', 'hey', 'surplus'));
$n = 1;
$b = new Box();
$b->setn();
$object->log($n);
$f = function() { $n = 2; };
$f();
$object->log($n);
