/* Splitting texts by patterns: pieces between non-empty matches, limits, empty pieces, and what the
   native matcher imposes (case-insensitive, whole matches).
expect:
["a","b","c"]
["","a","","b",""]
["a","b"]
["a","b,c,d"]
["a,b,c,d"]
["a","b","c"]
["abc"]
[""]
[]
["a","b"]
["1","22","333"]
1
0
*/
$object->log($preg_split->split('\s*,\s*', 'a , b,c'));
$object->log($preg_split->split(',', ',a,,b,'));
$object->log($preg_split->split_no_empty(',', ',a,,b,'));
$object->log($preg_split->split_limit(',', 'a,b,c,d', 2, 0));
$object->log($preg_split->split_limit(',', 'a,b,c,d', 1, 0));
/* The matcher ignores case: "x" also cuts at "X". */
$object->log($preg_split->split('x', 'aXbxc'));
/* An invalid pattern matches nowhere. */
$object->log($preg_split->split('(', 'abc'));
$object->log($preg_split->split(',', ''));
$object->log($preg_split->split_no_empty('\s+', '   '));
/* Empty matches do not cut. */
$object->log($preg_split->split('x*', 'axxb'));
$object->log($preg_split->matches('[0-9]+', 'a1b22c333'));
$object->log($preg_split->test('b+', 'aBBc'));
$object->log($preg_split->test('z', 'abc'));
