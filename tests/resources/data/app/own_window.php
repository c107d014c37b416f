/* Run after the 14 files in a headless window with the test's clip folder answering the picker: with
   nothing playing there is nothing to move; the film playing moves to a window of its own and the
   overlay's controls still reach it there; closing the player closes it.
expect:
nothing plays
extended 1 1
paused 1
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
$object->log($ask(['type' => 'extend_to_window'])['error']);
$live_indexing->choose_folder(function($path) {
  $cinema_indexing->index(function($summary) {
    $item = $ask(['type' => 'library', 'sort' => 'title'])['items'][0];
    $ask(['type' => 'play_item', 'id' => $item['id']]);
    $wait_for(function() {
      return $ask(['type' => 'time'])['time'] > 1;
    }, function() {
      $moved = $ask(['type' => 'extend_to_window']);
      $object->log('extended ' . $moved['extended'] . ' ' . $moved['screens']);
      $ask(['type' => 'pause']);
      $object->log('paused ' . $ask(['type' => 'player_state'])['paused']);
      $object->log('closed ' . $ask(['type' => 'close_player'])['closed']);
    });
  });
});
