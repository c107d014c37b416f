/* Four chains of calls at once on a playing tab (pausing, reading the time and status, seeking,
   setting the volume), then the tab closes: nothing waits forever and the run ends.
args: --window 800x600 --audio-output dummy
expect:
chain done
chain done
chain done
chain done
*/
$state = ['started' => 0];
$done = ['c0' => 0, 'c1' => 0, 'c2' => 0, 'c3' => 0];
$tab = $media->add_tab(0);
$chain = function($number) {
  $i = 0;
  while ($i < 500) {
    $step = $i % 5;
    if ($step == 0) {
      $tab->pause();
    }
    if ($step == 1) {
      $tab->time();
    }
    if ($step == 2) {
      $tab->status();
    }
    if ($step == 3) {
      $tab->set_time(0.25);
    }
    if ($step == 4) {
      $tab->set_volume(50);
    }
    $i = $i + 1;
  }
  $object->log('chain done');
  $done['c' . $number] = 1;
  /* The last chain closes the tab; should two see all done, closing twice is harmless. */
  if ($done['c0'] == 1 && $done['c1'] == 1 && $done['c2'] == 1 && $done['c3'] == 1) {
    $tab->close();
  }
};
$tab->register_callback(0);
$tab->register_callback(0);
$tab->register_callback(0);
$tab->register_callback(function($length) {
  if ($state['started'] == 0) {
    $state['started'] = 1;
    $object->dispatch($chain, [0]);
    $object->dispatch($chain, [1]);
    $object->dispatch($chain, [2]);
    $object->dispatch($chain, [3]);
  }
});
$tab->play('@MEDIA@/sync20.mp4');
