/* Recursive calls: fib(n) makes 2 fib(n+1) - 1 calls. */
$fib = function($n) {
  if ($n < 2) {
    return $n;
  }
  return $fib($n - 1) + $fib($n - 2);
};
$object->log($fib(__N__));
