/* Run after the 14 files, on the next start, once the test has removed a clip and changed another: the
   start's indexing has dropped the removed one and read the replaced one again (now a copy of the
   colour bars, whose title tag it shows); a later request finds nothing new.
expect:
count 4 added 0 changed 0 removed 0
Colour Bars|0:06
Colour Bars|0:06
Game of life.mkv|0:05
Test Pattern|0:08
*/
$cinema_indexing->index(function($summary) {
  $object->log('count ' . $summary['count'] . ' added ' . $summary['added'] . ' changed ' . $summary['changed'] . ' removed ' . $summary['removed']);
  foreach ($base_instance->receive_messages(['type' => 'library'])['items'] as $item) {
    $object->log($item['title'] . '|' . $item['duration']);
  }
});
