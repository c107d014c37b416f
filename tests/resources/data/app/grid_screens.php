/* Run after the 14 files in a headless window with the test's clip folder answering the picker: in grid
   mode every item played joins the others, four in a grid of two columns; the strip makes the newest
   large; back to single mode, the newest alone stays and plays on.
expect:
grid 1 1
grid 2 2
grid 3 2
grid 4 2
strip 4
single 1
playing Test pattern.mp4
closed 1
*/
$ask = function($message) {
  return $base_instance->receive_messages($message);
};
$wait_for = function($test, $then) {
  $check = function() {
    if ($test() == 1) {
      $then();
    } else {
      $object->dispatch($check, [0]);
    }
  };
  $check();
};
$live_indexing->choose_folder(function($path) {
  $cinema_indexing->index(function($summary) {
    foreach ($ask(['type' => 'library', 'sort' => 'title'])['items'] as $item) {
      $played = $ask(['type' => 'play_item', 'id' => $item['id'], 'mode' => 'grid']);
      $object->log('grid ' . $played['screens'] . ' ' . $ask(['type' => 'choose_screens', 'mode' => 'grid'])['grid']);
    }
    $object->log('strip ' . $ask(['type' => 'choose_screens', 'mode' => 'strip'])['screens']);
    $object->log('single ' . $ask(['type' => 'choose_screens', 'mode' => 'single'])['screens']);
    $wait_for(function() {
      return $ask(['type' => 'time'])['time'] > 1;
    }, function() {
      $object->log('playing ' . $object->strings->str_replace($path . '/', '', $ask(['type' => 'player_state'])['path']));
      $object->log('closed ' . $ask(['type' => 'close_player'])['closed']);
    });
  });
});
