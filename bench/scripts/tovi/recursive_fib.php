/* Recursive calls: fib(20) makes 21891 calls. */
$fib = function($n) {
  if ($n < 2) {
    return $n;
  }
  return $fib($n - 1) + $fib($n - 2);
};
$object->log($fib(20));
