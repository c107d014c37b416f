/* Calling something that is not a function runs nothing, gives undefined and reports each call once;
the code around it goes on.
diagnostics: 5
expect:
after an undefined name
undefined
after a text
undefined
undefined
end
*/
$nosuch();
$object->log('after an undefined name');
$r = $nosuch(1, 2);
$object->log($r);
$text = 'abc';
$text();
$object->log('after a text');
$o = ['k' => 1];
$object->log($o->missing());
$object->log($o->k());
$object->log('end');
