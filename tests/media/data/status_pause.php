/* A record that is not playing pauses a tab, which reports it as a pause from elsewhere (entry 2);
   the tab's own "pause" is not reported.
args: --window 800x600 --audio-output dummy
expect:
first playing
second playing
second paused elsewhere
0
*/
$first = $media->add_tab(0);
$second = $media->add_tab(0);
$first->register_callback(0);
$first->register_callback(0);
$first->register_callback(function() {
  $object->log('first paused elsewhere');
});
$first->register_callback(function($length) {
  $object->log('first playing');
  $first->pause();
  $second->play('@MEDIA@/sync20.mp4');
});
$second->register_callback(0);
$second->register_callback(0);
$second->register_callback(function() {
  $object->log('second paused elsewhere');
  $object->log($second->is_playing());
  $second->close();
  $first->close();
});
$second->register_callback(function($length) {
  $object->log('second playing');
  $second->status_value([['is_playing' => 0]]);
});
$first->play('@MEDIA@/sync20.mp4');
