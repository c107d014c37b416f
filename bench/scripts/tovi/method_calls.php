/* Method calls on an instance that update one of its members. */
class Counter {
  public $n = 0;
  public function add($k) {
    $this->n = $this->n + $k;
    return $this->n;
  }
}
$c = new Counter();
$i = 0;
while ($i < __N__) {
  $c->add(2);
  $i++;
}
$object->log($c->n);
