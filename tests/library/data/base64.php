/* "to_base" and "from_base": Base64 of UTF-8 text, decoding that skips characters outside the alphabet,
and UTF-16 with a byte-order mark in either order.
expect:
VG92aSDigJQgb2s=
Tovi — ok
1

NDI=
a
ab
line one and a longer text to split
line one
Grüße, Welt
Grüße
0
*/
$text = 'Tovi — ok';
$encoded = $object->to_base($text);
$object->log($encoded);
$object->log($object->from_base($encoded));
$object->log($object->from_base($encoded) == $text);
$object->log($object->to_base(''));
$object->log($object->to_base(42));
$object->log($object->from_base($object->to_base('a')));
$object->log($object->from_base($object->to_base('ab')));
$object->log($object->from_base('bGluZSBvbmUgYW5kIGEg
bG9uZ2VyIHRleHQg
dG8gc3BsaXQ='));
$object->log($object->from_base('bGl uZS*Bv bmU='));
$object->log($object->from_base('//5HAHIA/ADfAGUALAAg
AFcAZQBsAHQA', 1));
$object->log($object->from_base('/v8ARwByAPwA3wBl', 1));
$object->log($object->from_base('/v8ARwByAPwA3wBl', 0) == 'Grüße');
