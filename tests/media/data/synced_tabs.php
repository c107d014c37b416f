/* Two tabs synced by a status record: the second loads the first's file (and starts it from the
   beginning), then both jump to the recorded position at the recorded moment, so a moment later they
   show the same time though the first was 6 s ahead.
args: --window 800x600 --audio-output dummy
expect:
same file
within 400 ms
*/
$state = ['synced' => 0];
$first = $media->add_tab(0);
$second = $media->add_tab(0);
$first->register_callback(0);
$first->register_callback(0);
$first->register_callback(0);
$first->register_callback(function($length) {
  if ($state['synced'] == 0) {
    $state['synced'] = 1;
    $first->set_time(6000, 1);
    $skipped = 0;
    while ($first->time() < 6000 && $skipped < 5000000) {
      $skipped = $skipped + 1;
    }
    $record = $first->status(1);
    $second->status_value($record);
    $position = $object->to_number($record['current_position_text']);
    /* Until the moment the first runs ahead; then it jumps back to the position. */
    $previous = $first->time();
    $jumped = 0;
    $polls = 0;
    while ($jumped == 0 && $polls < 5000000) {
      $now = $first->time();
      if ($now < ($previous - 1000)) {
        $jumped = 1;
      }
      $previous = $now;
      $polls = $polls + 1;
    }
    $waited = 0;
    while ($first->time() < ($position + 2000) && $waited < 5000000) {
      $waited = $waited + 1;
    }
    /* Each read waits for the main thread: the second tab is read before and after the first, so the
       time the reads take does not count as a difference. */
    $before = $second->time();
    $one = $first->time();
    $after = $second->time();
    $two = ($before + $after) / 2;
    $firstStatus = $first->status();
    $secondStatus = $second->status();
    if ($object->equals($firstStatus['video_path'], $secondStatus['video_path'])) {
      $object->log('same file');
    }
    $difference = $one - $two;
    if ($difference < 400 && $difference > (0 - 400)) {
      $object->log('within 400 ms');
    } else {
      $object->log('apart by ' . $difference . ' ms at ' . $one);
    }
    $first->close();
    $second->close();
  }
});
$first->play('@MEDIA@/sync20.mp4');
