/* The grid follows the tabs of the video area: a tab made on a given box is not in it, closing a tab
   or taking it to a window of its own takes it out, a second "extend_to_window" does nothing.
args: --window 800x600 --audio-output dummy
expect:
2
3
3
0
2
3
2
2
*/
$window = $object->get_layout();
$a = $media->add_tab(0);
$b = $media->add_tab(0);
$c = $media->add_tab(0);
$d = $media->add_tab(0);
$object->log($media->choose_screens());
$e = $media->add_tab(0);
$object->log($media->choose_screens());
$video = $window->make(0, ['set_width' => 300, 'set_height' => 200], 0);
$given = $media->add_tab($video);
$object->log($media->choose_screens());
$object->log($media->choose_screens_alt($b));
$d->close();
$object->log($media->choose_screens());
$f = $media->add_tab(0);
$object->log($media->choose_screens());
$e->extend_to_window();
$object->log($media->choose_screens());
$e->extend_to_window();
$object->log($media->choose_screens());
$e->close();
