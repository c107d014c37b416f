/* Built-ins that call script functions or reach into functions and raw members. The callback logs
before it publishes the count, which the loop below waits for on another task.
expect:
ran with 5
count 5
1
3
0
dispatched 2 changed
NULL
original
NULL
r
{"visible":1,"raw":"r"}
private
r
NULL
1
NULL
private
1
NULL
NULL
1
trycatch ran
1
0
0
end NULL
*/
$count = 0;
$f = function($x) {
  $object->log('ran with ' . $x);
  $count = $count + $x;
};
$object->once($f, 5);
$object->once($f, 6);
$object->once($f, 7);
while ($count == 0) {
  $spin = 1;
}
$object->log('count ' . $count);
$object->log($object->func_length($f));
$object->log($object->func_length(function($a, $b, $c) { return 1; }));
$object->log($object->func_length('text'));
$source = ['k' => 'original'];
$done = 0;
$seen = $object->dispatch(function($item, $n) {
  $item['k'] = 'changed';
  $object->log('dispatched ' . $n . ' ' . $item['k']);
  $done = 1;
}, [$source, 2]);
while ($done == 0) {
  $spin = 1;
}
$object->log($seen);
$object->log($source['k']);
$object->log($object->typeof($object->dispatch($f, 'not a list')));  /* diagnostic: dispatch: the data the text 'not a list' is not a list */
$holder = ['visible' => 1];
$object->set_dict_value($holder, 'raw', 'r');
$object->log($object->get_dict_value($holder, 'raw'));
$object->log($holder);
$object->set_dict_value($holder, 'raw', 'private', 1);
$object->log($object->get_dict_value($holder, 'raw', 1));
$object->log($object->get_dict_value($holder, 'raw'));
$object->log($object->get_dict_value($holder, 'missing'));
$object->log($object->delete_dict_value($holder, 'raw') == NULL);
$object->log($object->get_dict_value($holder, 'raw'));
$object->log($object->get_dict_value($holder, 'raw', 1));
$object->log($object->get_function_parent($holder, 'visible'));
$object->log($object->get_function_parent($holder, 'absent'));
$object->log($object->set_call_count($f, 3));
$object->log($object->dispose_parent($f) == NULL);
$caught = 0;
$object->trycatch(function() {
  $caught = 1;
});
while ($caught == 0) {
  $spin = 1;
}
$object->log('trycatch ran');
$object->log($object->preg_match('b+', 'abbc'));
$object->log($object->preg_match('B+', 'abbc'));
$object->log($object->preg_match('(', 'abbc'));
$object->log('end ' . $seen);
