<?php
$fib = function ($n) use (&$fib) {
  if ($n < 2) {
    return $n;
  }
  return $fib($n - 1) + $fib($n - 2);
};
echo $fib(__N__), "\n";
