/* Arithmetic has no precedence: value lists are evaluated left to right, only parentheses and "/" group.
expect:
20
14
2
10
5
0
1
-1
10
20
14
5
1
8
7
14
2
*/
$object->log(2 + 3 * 4);
$object->log(2 + (3 * 4));
$object->log(12 / 2 + 4);
$object->log(4 + 12 / 2);
$object->log(10 - 2 - 3);
$object->log(-2 + 2);
$object->log(7 % 3);
$object->log(-7 % 3);
$object->log(2 * 3 + 4);
$object->log((2 + 3) * 4);
$object->log(2 * (3 + 4));
$object->log('2' + '3');
$object->log('a' + 1);
$x = 5;
$x += 3;
$object->log($x);
$x -= 1;
$object->log($x);
$x *= 2;
$object->log($x);
$x /= 7;
$object->log($x);
