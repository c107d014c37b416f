/* Compound assignment takes the value of the whole right side, on variables, members and indexes.
expect:
4
abc
4
6
4
abcd
abcde
8
*/
$x = 1;
$x += 1 + 2;
$object->log($x);
$b = 'b';
$s = 'a';
$s .= $b . 'c';
$object->log($s);
$y = 10;
$y -= 2 * 3;
$object->log($y);
$z = 2;
$z *= 1 + 2;
$object->log($z);
$w = 12;
$w /= 1 + 2;
$object->log($w);
$m = ['t' => 'ab'];
$m['t'] .= 'c' . 'd';
$object->log($m['t']);
$m->t .= 'e';
$object->log($m->t);
$p = ['q' => ['r' => 2]];
$p->q->r += 3 * 2;
$object->log($p->q->r);
