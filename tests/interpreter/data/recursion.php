/* Recursive functions: each call runs on its own activation.
expect:
610
3628800
300
*/
$fib = function($n) {
  if ($n < 2) {
    return $n;
  }
  return $fib($n - 1) + $fib($n - 2);
};
$object->log($fib(15));
$fact = function($n) {
  if ($n == 0) {
    return 1;
  }
  return $n * $fact($n - 1);
};
$object->log($fact(10));
$down = function($n) {
  if ($n == 0) {
    return 0;
  }
  return $down($n - 1) + 1;
};
$object->log($down(300));
