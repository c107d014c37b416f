/* A counting loop with integer arithmetic. */
$i = 0;
$sum = 0;
while ($i < __N__) {
  $sum = $sum + $i;
  $i++;
}
$object->log($sum);
