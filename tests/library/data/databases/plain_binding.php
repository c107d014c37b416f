/* "execute", "get_rows" and "get_row": values bound in order, rows read back by storage class.
expect:
NULL
[{"id":1,"title":"first","size":3000000000,"ratio":0.1,"note":""},{"id":2,"title":"second","size":1700000000123,"ratio":-2.5,"note":"n"}]
{"a":"text","b":"integer","c":"integer","d":"null","e":"null","f":2,"g":-2}
2
{"size":3000000000}
NULL
1
NULL
[]
[]
[{"n":0}]
{"b":3,"a":2}
{"t":"A�B","b":"CéD"}
{"v":[]}
[{"id":1},{"id":3}]
[{"model":"a"},{"model":"a"}]
[{"body":"DEL FROM x"}]
["model"]
3
[]
1
undefined
[]
[{"n":1}]
[{"ratio":0.1}]
*/
$db = $data->fetch('player');
$q = $object->from_base('Jw==');
$object->log($object->typeof($db->execute('CREATE TABLE items (id INTEGER PRIMARY KEY, title TEXT, size INTEGER, ratio REAL, note TEXT)')));
$db->execute('INSERT INTO items (title, size, ratio) VALUES (?, ?, 0.1)', ['first', 3000000000]);
$db->execute('INSERT INTO items (title, size, ratio, note) VALUES (?, ?, -2.5, ?)', ['second', 1700000000123, 'n']);
$object->log($db->get_rows('SELECT * FROM items ORDER BY id'));
$null = $math->mod(1, 0);
$object->log($db->get_row('SELECT typeof(?) AS a, typeof(?) AS b, typeof(?) AS c, typeof(?) AS d, typeof(?) AS e, ? AS f, ? AS g', ['7', 7, true, $null, [1], 5 / 2, 0 - 29 / 10]));
$object->log($db->get_row('SELECT count(*) AS n FROM items LIMIT ?', [5 / 2])['n']);
$object->log($db->get_row('SELECT size FROM items WHERE size > ?', [2147483647]));
$none = $db->get_row('SELECT * FROM items WHERE id = ?', [99]);
$object->log($none);
$object->log($none == $null);
$object->log($object->typeof($db->get_row(5)));
$object->log($db->get_rows(5));
$object->log($db->get_rows('SELECT * FROM nowhere'));
$object->log($db->get_rows('SELECT count(*) AS n FROM items WHERE id > ?', '[]'));
$object->log($db->get_row('SELECT 1 AS b, 2 AS a, 3 AS b'));
$object->log($db->get_row('SELECT CAST(x' . $q . '41FF42' . $q . ' AS TEXT) AS t, x' . $q . '43C3A944' . $q . ' AS b'));
$object->log($db->get_row('SELECT ' . $q . '[]' . $q . ' AS v'));
$db->execute('INSERT INTO items (title) VALUES (?)', ['third']);
$db->execute('DEL FROM items WHERE id=?', [2]);
$object->log($db->get_rows('SELECT id FROM items ORDER BY id'));
$db->execute('CREATE TABLE cars (model TEXT)');
$db->execute('INSERT INTO cars (model) VALUES (?)', ['a']);
$db->execute('INSERT INTO cars (model) SELECT MODEL FROM cars');
$object->log($db->get_rows('SELECT model FROM cars'));
$db->execute('CREATE TABLE notes (body TEXT)');
$db->execute('INSERT INTO notes VALUES (' . $q . 'DEL FROM x' . $q . ')');
$object->log($db->get_rows('SELECT body FROM notes'));
$db->execute('INSERT INTO cars (model) VALUES (?); DROP TABLE cars', ['b']);
$object->log($db->table_columns('cars'));
$object->log($db->last_insert_id());
$db->execute('BEGIN');
$db->execute('INSERT INTO notes VALUES (?)', ['rolled back']);
$db->execute('ROLLBACK');
$object->log($db->get_rows('SELECT body FROM notes WHERE body = ?', ['rolled back']));
$object->log($db->get_row('SELECT count(*) AS n FROM notes')['n']);
$object->log($object->typeof($data->fetch('nowhere')));
$cinema = $data->fetch('cinema');
$cinema->execute('CREATE TABLE films (title TEXT)');
$object->log($db->table_columns('films'));
$object->log($cinema->get_rows('SELECT count(*) AS n FROM sqlite_master'));
$object->log($db->get_rows('SELECT ratio FROM items WHERE id = 1'));
