/* Increment and decrement reach the last link of member and index chains of any length and give the
old value.
expect:
5
6
0
1
2
1
*/
$c = ['inner' => ['n' => 5]];
$object->log($c->inner->n++);
$object->log($c->inner->n);
$t = ['mid' => ['leaf' => ['n' => 1]]];
$t->mid->leaf->n--;
$object->log($t->mid->leaf->n);
$t['mid']['leaf']['n']++;
$object->log($t['mid']['leaf']['n']);
$c->n = 1;
$c->n++;
$object->log($c->n);
$c->inner->n--;
$c->inner->n--;
$c->inner->n--;
$c->inner->n--;
$c->inner->n--;
$object->log($c->inner->n);
