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
