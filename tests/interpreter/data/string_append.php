/* "." joins texts; numbers join in their plain text form; "+" is numeric only; the literal NULL reads as 0.
expect:
ab
abc1
a b c
3
5
a12
0
*/
$s = 'a';
$s .= 'b';
$object->log($s);
$s = $s . 'c' . 1;
$object->log($s);
$object->log('a b' . ' ' . 'c');
$object->log('x' . 2 + 3);
$t .= 5;
$object->log($t);
$object->log('a' . 1 . 2);
$object->log(NULL);
