/* "math": 32-bit integers and single precision where the functions say so.
expect:
1
-1
1
2
NULL
3
-3
2
-1
3
1.4142135381698608
1024
1.100000023841858
6
2
number
1
0
1
0
6
1
0
NULL
1
NAN
*/
$object->log($math->mod(7, 3));
$object->log($math->mod(-7, 3));
$object->log($math->mod('7.9', 2));
$object->log($math->mod('12 apples', '5'));
$object->log($object->typeof($math->mod(7, 0)));  /* diagnostic: mod: the divisor of 7 is 0 */
$object->log($math->round('2.5'));
$object->log($math->round('-2.5'));
$object->log($math->round('2.4999'));
$object->log($math->floor('-0.5'));
$object->log($math->floor('3.99'));
$object->log($math->pow(2, '0.5'));
$object->log($math->pow(2, 10));
$object->log($math->abs('-1.1'));
$object->log($math->mult('1.5', 4));
$object->log($math->round_number('1.6'));
$object->log($object->typeof($math->round_number('1.6')));
$object->log($math->equals(2, 2));
$object->log($math->equals('2', 2));
$object->log($math->random_number(1, 1));
$seen = [];
$outside = 0;
for ($i = 0; $i < 300; $i++) {
  $r = $math->random_number(1, 6);
  if ($r < 1 || $r > 6) {
    $outside = $outside + 1;
  }
  $seen[$r] = 1;
}
$object->log($outside);
$object->log($seen[1] + $seen[2] + $seen[3] + $seen[4] + $seen[5] + $seen[6]);
$swapped = $math->random_number(6, 4);  /* diagnostic: random_number: max 4 is below min 6 */
$object->log($swapped > 3 && $swapped < 7);
$object->log($math->random_int(1));
$object->log($object->typeof($math->random_int(0)));  /* diagnostic: random_int: n is 0 */
$small = $math->random_int(3);
$plus = $small + 1;
$object->log($plus > 0 && $small < 3);
$z = 7 % 0;
$object->log($z);
