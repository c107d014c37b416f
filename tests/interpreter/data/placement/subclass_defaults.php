/* A subclass that declares a property its parent declares too keeps the new default on its own level:
the parent class and its later instances keep theirs. A store to a member the instance's own level holds
stays there, where reads (also from inherited methods) see it; a member only the parent level holds is
still written where it lives.
expect:
div
section
section
x
x
div
div
9
9
div
*/
class base_el {
  public $tag = 'div';
  public $size = 1;
  public function name() {
    return $this->tag;
  }
  public function grow() {
    $this->size = 9;
  }
}
class section_el extends base_el {
  public $tag = 'section';
}
/* placed */
$s = new section_el();
$b = new base_el();
$object->log($b->tag);
$object->log($s->tag);
$object->log($s->name());
$s->tag = 'x';
$object->log($s->tag);
$object->log($s->name());
$object->log($b->name());
$later = new base_el();
$object->log($later->tag);
$s->grow();
$object->log($s->size);
$object->log($s->parent->size);
$object->log($s->parent->tag);
