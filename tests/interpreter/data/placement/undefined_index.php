/* Storing through an index or member of an undefined variable makes the variable a new map (a new
list for "[]=") first; reading through one gives undefined and changes nothing.
expect:
5
undefined
undefined
8
[7,8]
undefined
3
{"k":5}
undefined
*/
$u['k'] = 5;
$object->log($u['k']);
$object->log($v['k']);
$object->log($v);
$l[] = 7;
$l[] = 8;
$object->log($l[1]);
$object->log($l);
$object->log($w->k);
$w->k = 3;
$object->log($w->k);
$object->log($u);
$object->log($k);
