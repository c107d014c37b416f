/* A statement that names nothing but makes an object makes a new one on every run: two callers of a
function returning an array literal get two arrays. Results without objects may still be reused.
expect:
[]
{"n":0,"tags":[]}
{"n":1,"tags":["a"]}
[1]
[2]
10
abc
*/
$empty = function() {
  return [];
};
$a = $empty();
$b = $empty();
$a[] = 1;
$object->log($b);
$record = function() {
  return ['n' => 0, 'tags' => []];
};
$r = $record();
$r['n'] = 1;
$r['tags'][] = 'a';
$s = $record();
$object->log($s);
$object->log($r);
$wrap = function($x) {
  return [$x];
};
$p = $wrap(1);
$q = $wrap(2);
$object->log($p);
$object->log($q);
$five = function() {
  return 5;
};
$object->log($five() + $five());
$text = function() {
  return 'abc';
};
$text();
$object->log($text());
