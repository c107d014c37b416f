/* "toJSON" keeps empty lists and maps from turning back into objects when stored; "fromJSON" parses
strict JSON whose top level is a list or a map.
expect:
[ ]
{ }
{"a":1}
{"a":[1,"x"],"b":{"c":"d"}}
number
1
number
{"k":[1,2,{"deep":1}],"t":"x"}
NULL
1
[]
3.5
73
13
5
1
number
1
0
1
1
0
0
1
undefined
array
object
number
*/
$emptyList = [];
$object->log($object->toJSON($emptyList));
$emptyMap = $object->create();
$object->log($object->toJSON($emptyMap));
$object->log($object->toJSON(['a' => 1]));
$object->log($object->toJSON(['a' => [1, 'x'], 'b' => ['c' => 'd']]));
$stored = $object->toJSON($emptyList);
$object->log($object->typeof($stored));
$parsed = $object->fromJSON('{"k": [1, 2, {"deep": true}], "t": "x"}');
$object->log($parsed['k'][2]['deep']);
$object->log($object->typeof($parsed['k'][2]['deep']));
$object->log($parsed);
$object->log($object->fromJSON('[1, 2]', 1));
$object->log($object->fromJSON('[1, 2]', 1) == NULL);
$object->log($object->fromJSON(5));
$object->log($object->to_string('2.5') + 1);
$object->log($object->to_string('7') . $object->to_string(3));
$object->log($object->to_number('12abc') + 1);
$object->log($object->to_number('2.5') * 2);
$object->log($object->to_number('true'));
$object->log($object->typeof($object->to_number('true')));
$object->log($object->equals(1, 1));
$object->log($object->equals('1', 1));
$object->log($object->equals('abc', 'abc'));
$object->log($object->equals($emptyList, $emptyList));
$other = [];
$object->log($object->equals($emptyList, $other));
$object->log($object->isset($nowhere));
$object->log($object->isset(0));
$object->log($object->typeof($nowhere));
$object->log($object->typeof($parsed));
$object->log($object->typeof($parsed['k']));
$object->log($object->typeof('abc'));
