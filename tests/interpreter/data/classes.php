/* Classes with extends: overridden methods reached through $this, inherited constructors, members written
where they live, private members hidden from unrelated code, instance_of along the chain; "parent" is the
level above, "self_instance" the level that owns the running method while "this" is the lowest level.
expect:
cat says ...
rex says woof
bit says yip
4
rex
1
1
0
0
1
shown
undefined
hidden
cat
...
11
*/
class Animal {
  public $name = 'nobody';
  public $legs = 4;
  public function __construct($name) {
    $this->name = $name;
  }
  public function describe() {
    return $this->name . ' says ' . $this->sound();
  }
  public function sound() {
    return '...';
  }
}
class Dog extends Animal {
  public function sound() {
    return 'woof';
  }
  public function parent_sound() {
    return $this->parent->sound();
  }
  public function own_level() {
    return $object->instance_of($self_instance, 'Dog') . $object->instance_of($this, 'Puppy');
  }
}
class Puppy extends Dog {
  public function sound() {
    return 'yip';
  }
}
class Safe {
  private $secret = 'hidden';
  public $open = 'shown';
  public function reveal() {
    return $this->secret;
  }
}
$a = new Animal('cat');
$d = new Dog('rex');
$p = new Puppy('bit');
$object->log($a->describe());
$object->log($d->describe());
$object->log($p->describe());
$object->log($d->legs);
$object->log($d->name);
$object->log($object->instance_of($d, 'Animal'));
$object->log($object->instance_of($d, 'Dog'));
$object->log($object->instance_of($d, 'Safe'));
$object->log($object->instance_of($a, 'Dog'));
$object->log($object->instance_of($p, 'Animal'));
$s = new Safe();
$object->log($s->open);
$object->log($s->secret);
$object->log($s->reveal());
$object->log($a->name);
$object->log($d->parent_sound());
$object->log($p->own_level());
