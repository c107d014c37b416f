/* "strings" and "regex": texts are measured and indexed in UTF-16 code units.
expect:
cdef
cde
|
ef
|
2
-1
1
-1
0
["a","","b"]
3
["abc"]
1
0
0
1
1
aXdef
aXXdef
abcdeX
1-x-2.5
|
5
2
àbc straße
[padded]
cba
x😀e
0
f00 b00
["a","b","�","�"]
'q'
'
{"position":3,"length_value":1}
{"position":2,"length_value":1}
{"position":9223372036854775808,"length_value":0}
[{"position":0,"length_value":2,"value":"aa"},{"position":5,"length_value":3,"value":"AAA"}]
[{"position":0,"length_value":0,"value":""},{"position":1,"length_value":0,"value":""},{"position":2,"length_value":0,"value":""}]
[]
*/
$s = $object->strings;
$object->log($s->substr('abcdef', 2));
$object->log($s->substr('abcdef', 2, 3));
$object->log($s->substr('abcdef', 0, 0) . '|');
$object->log($s->substr('abcdef', 4, 10));  /* diagnostic: substr: range (4, 10) cut */
$object->log($s->substr('abcdef', 9) . '|');  /* diagnostic: substr: range (9, -3) cut */
$object->log($s->strpos('hello', 'l'));
$object->log($s->strpos('hello', 'z'));
$object->log($s->compare('a', 'b'));
$object->log($s->compare('b', 'a'));
$object->log($s->compare('same', 'same'));
$parts = $s->split('a,,b', ',');
$object->log($parts);
$object->log($parts->length);
$object->log($s->split('abc', ''));
$object->log($s->is_numeric('123'));
$object->log($s->is_numeric('-1'));
$object->log($s->is_numeric('1.5'));
$object->log($s->is_numeric('٣٤'));
$object->log($s->is_numeric(''));
$object->log($s->replace_range('abcdef', 'X', 1, 2));
$object->log($s->replace_range('abcdef', 'X', 1, 2, 1));
$object->log($s->replace_range('abcdef', 'X', 5, 4));  /* diagnostic: replace_range: range (5, 4) cut */
$object->log($s->join([1, 'x', '2.5'], '-'));
$none = [];
$object->log($s->join($none, '-') . '|');
$object->log($s->strlen('héllo'));
$object->log($s->strlen('😀'));
$object->log($s->lower('ÀBC Straße'));
$object->log('[' . $s->trim('  padded	
') . ']');
$object->log($s->strrev('abc'));
$object->log($s->strrev('e😀x'));
$object->log($s->strrev(5));
$object->log($s->str_replace('o', '0', 'foo boo'));
$object->log($s->str_split('ab😀'));
$object->log($s->encaps_quotes('q'));
$object->log($s->apos());
$object->log($s->index_of_character_set('xyz', 'abcyz'));
$object->log($s->index_of_character_set('ab', 'abcyz', 1));
$object->log($s->index_of_character_set('q', 'abc'));
$m = $object->regex->reg_match('a+', 'aa b AAA');
$object->log($m);
$object->log($object->regex->reg_match('x*', 'ab'));
$object->log($object->regex->reg_match('(', 'abc'));
