/* A plain function assigning a name that an enclosing context defines updates that variable; each call
of $make gets its own $count.
expect:
3
1
2
3
1
4
10
inner sees 7
*/
$n = 1;
$inc = function() { $n = $n + 1; };
$inc();
$inc();
$object->log($n);
$make = function() {
  $count = 0;
  return function() {
    $count = $count + 1;
    return $count;
  };
};
$c = $make();
$object->log($c());
$object->log($c());
$object->log($c());
$other = $make();
$object->log($other());
$object->log($c());
$total = 0;
$add = function($k) { $total = $total + $k; };
$add(4);
$add(6);
$object->log($total);
$outer = function() {
  $seen = 7;
  $inner = function() { return 'inner sees ' . $seen; };
  return $inner();
};
$object->log($outer());
