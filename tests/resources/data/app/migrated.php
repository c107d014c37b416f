/* Run after the 14 files, on the database left by older_database.php: the catalogue was brought to
   its latest version without losing its item, and the other databases were created.
expect:
6
1
Kept
4
4
*/
$object->log($base_instance->databases->version_of('cinema'));
$object->log($data->fetch('cinema')->get_rows('SELECT name FROM sqlite_master WHERE type = ? AND name = ?', ['index', 'items_title'])->length);
$object->log($base_instance->receive_messages(['type' => 'library'])['items'][0]['title']);
$object->log($base_instance->databases->version_of('player'));
$object->log($base_instance->databases->version_of('tv'));
