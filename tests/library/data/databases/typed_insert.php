/* "_": each member bound by the declared type of the column its key names, wherever the table
name stands and however the column came to be.
expect:
undefined
{"id":5,"a":"x","b":2}
[{"id":5,"a":"x","b":2},{"id":6,"a":"p","b":3},{"id":8,"a":"quoted","b":7},{"id":9,"a":"r","b":5},{"id":10,"a":"s","b":6},{"id":11,"a":"upper","b":8}]
{"name":"v","n":12,"r":0.5,"f":2,"tr":"real","tf":"real"}
{"big":3000000000,"ms":1700000000123,"ratio":0.1,"flag":1,"day":1700000000}
{"id":20,"a":"with c","b":9,"c":"new column"}
20
[{"v":2}]
[{"a":"y","b":9}]
7
[]
["id","a","b","c"]
*/
$db = $data->fetch('tv');
$q = $object->from_base('Jw==');
$db->execute('CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b INTEGER)');
$db->execute('INSERT INTO t (id, a, b) VALUES (5, ?, 0)', ['old']);
$object->log($object->typeof($db->_('UPDATE t SET a=?, b=? WHERE id=?', ['id' => 5, 'a' => 'x', 'b' => 2])));
$object->log($db->get_row('SELECT * FROM t WHERE id = 5'));
$db->_('INSERT INTO t(a, b) VALUES (?, ?)', ['a' => 'p', 'b' => 3]);
$db->_('INSERT OR REPLACE INTO t (id, a, b) VALUES (?, ?, ?)', ['id' => 9, 'a' => 'q', 'b' => 4]);
$db->_('update t set a=?, b=? where id=?', ['a' => 'r', 'b' => 5, 'id' => 9]);
$db->_('INSERT INTO  t  (a, b) VALUES (?, ?)', ['a' => 's', 'b' => 69 / 10]);
$db->_('REPLACE INTO main."t" (id, a, b) VALUES (?, ?, ?)', ['id' => 8, 'a' => 'quoted', 'b' => 7]);
$db->_('INSERT INTO t (a, b) VALUES (?, ?)', ['A' => 'upper', 'B' => 8]);
$object->log($db->get_rows('SELECT * FROM t ORDER BY id'));
$db->execute('CREATE TABLE m (name VARCHAR(20), n INT, r REAL, f FLOAT)');
$db->_('INSERT INTO m (name, n, r, f) VALUES (?, ?, ?, ?)', ['name' => 'v', 'n' => '12', 'r' => 1 / 2, 'f' => 2]);
$object->log($db->get_row('SELECT *, typeof(r) AS tr, typeof(f) AS tf FROM m'));
$db->execute('CREATE TABLE w (big INTEGER, ms INTEGER, ratio DOUBLE, flag BOOLEAN, day DATETIME)');
$db->_('INSERT INTO w (big, ms, ratio, flag, day) VALUES (?, ?, ?, ?, ?)', ['big' => 3000000000, 'ms' => 1700000000123, 'ratio' => 1 / 10, 'flag' => true, 'day' => 1700000000]);
$object->log($db->get_row('SELECT * FROM w'));
$db->_('INSERT INTO t (a, b) VALUES (?, ?)', ['a' => 'before c', 'b' => 1]);
$db->execute('DELETE FROM t WHERE a = ?', ['before c']);
$db->execute('ALTER TABLE t ADD COLUMN c TEXT');
$db->_('INSERT INTO t (id, a, b, c) VALUES (?, ?, ?, ?)', ['id' => 20, 'a' => 'with c', 'b' => 9, 'c' => 'new column']);
$object->log($db->get_row('SELECT * FROM t WHERE id = 20'));
$object->log($db->last_insert_id());
$db->execute('CREATE TABLE f (v INTEGER)');
$db->_('INSERT INTO f (v) VALUES (?)', ['v' => 5 / 2]);
$db->execute('DROP TABLE f');
$db->execute('CREATE TABLE f (v DOUBLE)');
$db->_('INSERT INTO f (v) VALUES (?)', ['v' => 5 / 2]);
$object->log($db->get_rows('SELECT v FROM f'));
$db->execute('CREATE TABLE k (a TEXT, b INTEGER)');
$db->_('INSERT INTO k (a, b) VALUES (?, coalesce(?, 0) + ?)', ['a' => 'y', 'nowhere' => 1, 'b' => 9]);
$object->log($db->get_rows('SELECT a, b FROM k'));
$db->_('INSERT INTO t (a) VALUES (?)', ['list', 'not a map']);
$object->log($db->get_row('SELECT count(*) AS n FROM t')['n']);
$object->log($db->table_columns('t' . $q . ') UNION SELECT 1,2,3,4,5,6 --'));
$db->_('INSERT INTO "t' . $q . ') UNION SELECT 1,2,3,4,5,6 --" (a) VALUES (?)', ['a' => 'z']);
$object->log($db->table_columns('t'));
