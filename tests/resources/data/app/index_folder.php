/* Run after the 14 files with the test's clip folder answering the picker: the chosen folder is stored,
   indexed, and every clip is in the library with its facts; a name that is HTML shows as text.
expect:
folders 1
count 5 added 5
<img src=x onerror=alert(1)>.mkv|0:05|320×240|H.264, AAC|1
Colour Bars|0:06|1280×720|H.264, AAC|1
Game of life.mkv|0:05|320×240|H.264, AAC|1
Mandelbrot Zoom|0:10|480×270|H.264, AAC|1
Test Pattern|0:08|640×360|H.264, AAC|1
escaped 1 raw 0
search 1 Mandelbrot Zoom
indexing 0
*/
$live_indexing->choose_folder(function($path) {
  $object->log('folders ' . $live_indexing->folders()->length);
  $cinema_indexing->index(function($summary) {
    $object->log('count ' . $summary['count'] . ' added ' . $summary['added']);
    $reply = $base_instance->receive_messages(['type' => 'library', 'sort' => 'title']);
    foreach ($reply['items'] as $item) {
      $object->log($item['title'] . '|' . $item['duration'] . '|' . $item['picture_size'] . '|' . $item['codecs'] . '|' . ($object->strings->strlen($item['file_size']) > 0));
    }
    $html = $reply['html'];
    $escaped = $object->strings->strpos($html, '&lt;img src=x onerror=alert(1)&gt;.mkv') > 0;
    $raw = $object->strings->strpos($html, '<img') > (-1);
    $object->log('escaped ' . $escaped . ' raw ' . $raw);
    $found = $base_instance->receive_messages(['type' => 'library', 'search' => 'mandel']);
    $object->log('search ' . $found['count'] . ' ' . $found['items'][0]['title']);
    $object->log('indexing ' . $base_instance->receive_messages(['type' => 'app_state'])['indexing_in_progress']);
  });
});
