/* A counting loop with integer arithmetic. */
$i = 0;
$sum = 0;
while ($i < 100000) {
  $sum = $sum + $i;
  $i++;
}
$object->log($sum);
