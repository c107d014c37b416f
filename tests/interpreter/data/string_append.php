/* "." joins texts; numbers join in their plain text form; "+" is numeric only; the literal NULL reads as 0.
*/
$s = 'a';
$s .= 'b';
$object->log($s);  /* expect: ab */
$s = $s . 'c' . 1;
$object->log($s);  /* expect: abc1 */
$object->log('a b' . ' ' . 'c');  /* expect: a b c */
$object->log('x' . 2 + 3);  /* expect: 3 */
$t .= 5;
$object->log($t);  /* expect: 5 */
$object->log('a' . 1 . 2);  /* expect: a12 */
$object->log(NULL);  /* expect: 0 */
$long = 'a text long enough to grow in place when appended to';
$a = $long . '-1';
$b = $long . '-2';
$a .= '+';
$c = $a;
$a .= 'x';
$c .= 'y';
$object->log($a);  /* expect: a text long enough to grow in place when appended to-1+x */
$object->log($b);  /* expect: a text long enough to grow in place when appended to-2 */
$object->log($c);  /* expect: a text long enough to grow in place when appended to-1+y */
$keys = [];
$keys[$a] = 1;
$keys[$c] = 2;
$k1 = $long . '-1+x';
$k2 = $long . '-1+y';
$object->log($keys[$k1] . $keys[$k2]);  /* expect: 12 */
