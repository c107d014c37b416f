/* Playback reports to the tab's callbacks: entry 3 hears the length once playing; neither the tab's
   own "pause" nor "close" is reported as a pause from elsewhere (entry 2).
args: --window 800x600 --audio-output dummy
expect:
first playing 50
second playing 50
*/
$first = $media->add_tab(0);
$first->register_callback(0);
$first->register_callback(0);
$first->register_callback(function() {
  $object->log('first paused elsewhere');
});
$first->register_callback(function($length) {
  $object->log('first playing ' . $math->round($length / 100));
  $first->close();
  /* The second starts after the first has played, so the lines come in one order. */
  $second->play(['@MEDIA@/clip5.mp4']);
});

$second = $media->add_tab(0);
$second->register_callback(0);
$second->register_callback(0);
$second->register_callback(function() {
  $object->log('second paused elsewhere');
});
$second->register_callback(function($length) {
  $object->log('second playing ' . $math->round($length / 100));
  $second->pause();
});
$first->play('@MEDIA@/clip5.mp4');
