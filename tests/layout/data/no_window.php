/* Without a window "get_layout" has no layout item to give.
args:
expect:
NULL
*/
$object->log($object->get_layout()); /* diagnostic: host: get_layout */
