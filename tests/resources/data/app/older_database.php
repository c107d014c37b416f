/* Run alone before the program: main.db records the catalogue at its first version, with the table
   but not the index that the second version adds.
expect:
ready
*/
$data->fetch('player')->execute('CREATE TABLE schema_versions (name TEXT PRIMARY KEY, version INTEGER NOT NULL)');
$data->fetch('player')->execute('INSERT INTO schema_versions (name, version) VALUES (?, ?)', ['cinema', 1]);
$data->fetch('cinema')->execute('CREATE TABLE items (id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, title TEXT, duration REAL, width INTEGER, height INTEGER, codecs TEXT, file_size INTEGER, modified_at TEXT, added_at TEXT)');
$data->fetch('cinema')->execute('INSERT INTO items (path, title) VALUES (?, ?)', ['/v/kept.mkv', 'Kept']);
$object->log('ready');
