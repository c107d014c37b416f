/* The files built-ins at the edges scripts meet; $dir, set before this program runs, is a fresh empty
folder, and the resource folder holds greeting.txt, readme, empty.txt and bad.txt (not UTF-8).
expect:
Hello, Tovi — grüße
Hello, Tovi — grüße
plain

0
0
0
0
0
0
[]
[]
{}
1
0
0
boolean
1
number
0
1
0
/a/b
/a/b
0
{"path":"/a","last_component":"b.mkv"}
["/","a","b.mkv"]
0
mkv

undefined
NULL
Grüße, 世界
1
0
1
Grüße, 世界
0
0
first second
1
first second
1
NULL
[".hidden","up.bin","w.txt"]
[]

abc

undefined
0
{}
{"/m/a":[{"path":"/m/a/1.mkv"},{"path":"/m/a/3.mkv"}],"/m/b":[{"path":"/m/b/2.mkv"}]}
0
*/
$object->log($files->read_text('greeting'));
$object->log($files->read_text('greeting', 'txt'));
$object->log($files->read_text('readme', ''));
$object->log($files->read_text('empty'));
$object->log($files->read_text('missing'));
$object->log($files->read_text('readme'));
$object->log($files->read_text('bad'));
$object->log($files->read_text('../edge_cases', 'php'));
$object->log($files->read_text(5));
$object->log($files->read_text($dir . '/anything'));

$object->log($files->list_files($dir));
$object->log($files->list_files($dir . '/missing'));
$object->log($files->list_files(5));
$object->log($files->exists($dir));
$object->log($files->exists($dir . '/missing'));
$object->log($files->exists(5));
$object->log($object->typeof($files->is_dir($dir . '/missing')));
$object->log($files->is_dir($dir . '/missing') == false);
$object->log($object->typeof($files->is_dir(5)));
$object->log($files->is_dir(5));
$object->log($files->is_readable($dir));
$object->log($files->is_readable($dir . '/missing'));

$object->log($files->append_path('/a/', 'b'));
$object->log($files->append_path('/a', '/b'));
$object->log($files->append_path('/a', 5));
$object->log($files->remove_path_component('/a/b.mkv'));
$object->log($files->path_components('/a/b.mkv'));
$object->log($files->path_components(5));
$object->log($files->get_extension('/a/b.mkv'));
$object->log($files->get_extension('/x/.hidden'));
$object->log($object->typeof($files->get_extension(5)));

$object->log($files->write_to_file($dir . '/w.txt', 'Grüße, 世界'));
$object->log($object->from_base($files->get_file_part($dir . '/w.txt', 0)));
$object->log($files->write_to_file($dir . '/missing/w.txt', 'x'));
$object->log($files->exists($dir . '/missing/w.txt'));
$object->log($files->write_to_file($dir . '/w.txt', 5));
$object->log($object->from_base($files->get_file_part($dir . '/w.txt', 0)));

$object->log($files->set_file_part($dir . '/up.bin', 5, $object->to_base('first ')));
$object->log($files->set_file_part($dir . '/up.bin', 0, $object->to_base('second')));
$object->log($object->from_base($files->get_file_part($dir . '/up.bin', 0)));
$object->log($files->set_file_part($dir . '/up.bin', 0, 'bm90IGJhc2U2NA'));
$object->log($object->from_base($files->get_file_part($dir . '/up.bin', 0)));
$object->log($files->set_file_part(5, 0, 'YWJj'));
$object->log($files->write_to_file($dir . '/.hidden', ''));
$object->log($files->list_files($dir));
$object->log($files->list_files($dir . '/w.txt'));
$object->log($files->get_file_part($dir . '/up.bin', 1));
$object->log($object->from_base($files->get_file_part($dir . '/.hidden', 0) . 'YWJj'));
$object->log($files->get_file_part($dir . '/up.bin', -1));
$object->log($object->typeof($files->get_file_part($dir . '/missing.bin', 0)));
$object->log($files->open_folder($dir));

$object->log($files->partition_by_parent_folder([], 'path'));
$object->log($files->partition_by_parent_folder([['path' => '/m/a/1.mkv'], ['path' => '/m/b/2.mkv'], ['path' => '/m/a/3.mkv']], 'path'));
$object->log($files->get_file_part(5, 0));
