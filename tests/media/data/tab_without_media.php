/* A tab that has played nothing: no times, the default volume, muting keeps the volume, and play
   requests without a playable file do nothing; closing twice is harmless.
args: --window 800x600 --audio-output dummy
expect:
0
0
70
40
40
55
{"is_playing":0}
0
0
0
0
*/
$tab = $media->add_tab(0);
$object->log($tab->time());
$object->log($tab->total_time());
$object->log($tab->get_volume());
$tab->set_volume(40);
$object->log($tab->get_volume());
$tab->toggle_audio();
$tab->toggle_audio();
$object->log($tab->get_volume());
$tab->set_volume('55.9');
$object->log($tab->get_volume());
$object->log($tab->status());
$tab->play('@MEDIA@/missing.mp4');
$tab->play('@MEDIA@');
$tab->play();
$object->log($tab->is_playing());
$object->log($tab->time());
$object->log($tab->close());
$object->log($tab->close());
