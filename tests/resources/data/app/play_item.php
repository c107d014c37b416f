/* Run after the 14 files in a headless window with the test's clip folder answering the picker: an item
   of the library plays in a media tab; pause, seek and play act on it and its time advances; closing
   keeps where it was left, playing it again starts there, and it is the most recently played.
expect:
playing 1 resume 0 screens 1
total 10
paused 1
seek 1
playing again 1
closed 1
stored 1
again 1 resumes 1
resumed 1
recent Mandelbrot.mp4
closed 1
outside 0 not in the library
*/
$ask = function($message) {
  return $base_instance->receive_messages($message);
};
/* Calls $then once $test answers 1, asking again in a task of its own until then. */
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
$time_over = function($seconds) {
  return function() {
    return $ask(['type' => 'time'])['time'] > $seconds;
  };
};
$stored_position = function() {
  $row = $data->fetch('player')->get_row('SELECT position FROM resume_positions WHERE path LIKE ?', ['%Mandelbrot.mp4']);
  if ($object->item_is_object($row)) {
    return $row['position'];
  }
  return 0;
};

$live_indexing->choose_folder(function($path) {
  $cinema_indexing->index(function($summary) {
    $item = $ask(['type' => 'library', 'search' => 'mandel'])['items'][0];
    $played = $ask(['type' => 'play_item', 'id' => $item['id'], 'mode' => 'single']);
    $object->log('playing ' . $played['playing'] . ' resume ' . $played['resume'] . ' screens ' . $played['screens']);
    $wait_for($time_over(1), function() {
      $object->log('total ' . $math->round($ask(['type' => 'total_time'])['total_time']));
      $ask(['type' => 'pause']);
      $wait_for(function() {
        return $ask(['type' => 'player_state'])['paused'];
      }, function() {
        $object->log('paused 1');
        $ask(['type' => 'set_time', 'time' => 4]);
        $wait_for($time_over(3), function() {
          $object->log('seek ' . ($ask(['type' => 'time'])['time'] < 5));
          $ask(['type' => 'play']);
          $wait_for($time_over(4), function() {
            $object->log('playing again ' . (1 - $ask(['type' => 'player_state'])['paused']));
            $object->log('closed ' . $ask(['type' => 'close_player'])['closed']);
            $position = $stored_position();
            $object->log('stored ' . (($position >= 4) && ($position < 9)));
            $again = $ask(['type' => 'play_item', 'id' => $item['id'], 'mode' => 'single']);
            $object->log('again ' . $again['playing'] . ' resumes ' . ($again['resume'] == $position));
            /* Polled from the start: a film that started from the beginning is seen below its old place. */
            $wait_for($time_over(1), function() {
              $object->log('resumed ' . ($ask(['type' => 'time'])['time'] >= $position));
              $object->log('recent ' . $object->strings->str_replace($path . '/', '', $ask(['type' => 'recently_played'])['items'][0]));
              $object->log('closed ' . $ask(['type' => 'close_player'])['closed']);
              $outside = $ask(['type' => 'play_item', 'path' => '/etc/passwd']);
              $object->log('outside ' . $outside['playing'] . ' ' . $outside['error']);
            });
          });
        });
      });
    });
  });
});
