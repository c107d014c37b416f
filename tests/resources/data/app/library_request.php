/* Run after the 14 files: the program has opened its databases at their latest versions; a library
   request is answered with the catalogue's items, searched and sorted, as facts and as escaped HTML.
expect:
cinema 6 player 4 tv 4
3
library 7
<img src=x onerror=alert(1)>.mkv|Alpha|b.mkv
1:15|0:30|1:30:00
640×360||1920×1080
2 KB||1.5 GB
1
0
1
b.mkv|<img src=x onerror=alert(1)>.mkv|Alpha
Alpha|<img src=x onerror=alert(1)>.mkv|b.mkv
1
<img src=x onerror=alert(1)>.mkv
error unknown message type nope
error
0
1
*/
$versions = $base_instance->databases->versions();
$object->log('cinema ' . $versions['cinema'] . ' player ' . $versions['player'] . ' tv ' . $versions['tv']);
$db = $data->fetch('cinema');
$insert = 'INSERT INTO items (path, title, duration, width, height, codecs, file_size, added_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)';
$db->execute($insert, ['/v/b.mkv', '', 5400, 1920, 1080, 'h264, aac', 1610612736, '2026-01-03']);
$db->execute($insert, ['/v/<img src=x onerror=alert(1)>.mkv', '', 75, 640, 360, 'vp9', 2048, '2026-01-02']);
$db->execute($insert, ['/v/a.mkv', 'Alpha', 30, 0, 0, '', 0, '2026-01-01']);
$column = function($reply, $name) {
  $values = [];
  foreach ($reply['items'] as $item) {
    $values[] = $item[$name];
  }
  return $object->strings->join($values, '|');
};
$reply = $base_instance->receive_messages(['type' => 'library', 'request_id' => 7]);
$object->log($reply['count']);
$object->log($reply['type'] . ' ' . $reply['request_id']);
$object->log($column($reply, 'title'));
$object->log($column($reply, 'duration'));
$object->log($column($reply, 'picture_size'));
$object->log($column($reply, 'file_size'));
/* The name with markup is in the grid as text only. */
$html = $reply['html'];
$object->log($object->strings->strpos($html, '&lt;img src=x onerror=alert(1)&gt;.mkv</span>') > 0);
$object->log($object->strings->strpos($html, '<img') >= 0);
$grid = new Dom();
$object->log($grid->load_html($html)->elements_by_class('library-item')->length == 3);
$object->log($column($base_instance->receive_messages(['type' => 'library', 'sort' => 'added']), 'title'));
$object->log($column($base_instance->receive_messages(['type' => 'library', 'sort' => 'duration']), 'title'));
$found = $base_instance->receive_messages(['type' => 'library', 'search' => 'ONERROR']);
$object->log($found['count']);
$object->log($found['items'][0]['title']);
$unknown = $base_instance->receive_messages(['type' => 'nope']);
$object->log($unknown['type'] . ' ' . $unknown['error'] . ' ' . $unknown['request']);
$object->log($base_instance->receive_messages('not a map')['type']);
$object->log($base_instance->receive_messages(['type' => 'app_state'])['indexing_in_progress']);
$base_instance->set_indexing(1);
$object->log($base_instance->receive_messages(['type' => 'app_state'])['indexing_in_progress']);
