/* Layout items on a headless window: the window container fills the window; "get_result" right after
"make" gives the frame the box got when its view was built; after "set_box" without "calculate_layout"
it gives the new frame (its siblings keep their cached ones) while the view keeps the old one (the view
tree below); a third argument to
"make", even 0, makes a video box; a childless box has no children.
args: --window 1040x1480 --views
expect:
{"position":{"x":0,"y":0},"size":{"width":1040,"height":1480}}
{"position":{"x":0,"y":0},"size":{"width":520,"height":100}}
{"position":{"x":0,"y":100},"size":{"width":300,"height":200}}
{"position":{"x":0,"y":0},"size":{"width":1040,"height":50}}
{"position":{"x":0,"y":100},"size":{"width":300,"height":200}}
0
2
1
NULL
NULL
box 0 0 1040 1480
  box 0 0 1040 1480
    box 0 0 1040 1480
      box 0 0 1040 1480
  box 0 0 1040 1480
    box 0 0 520 100
      text 0 0 520 100
    video 0 100 300 200
*/
$window = $object->get_layout();
$object->log($window->get_result());
$top = $window->make(0, ['width_type' => 1, 'set_width' => 50, 'set_height' => 100, 'string_content' => 'Films']);
$object->log($top->get_result());
$video = $window->make(0, ['set_width' => 300, 'set_height' => 200], 0);
$object->log($video->get_result());
$top->set_box(['width_type' => 1, 'set_width' => 100, 'set_height' => 50]);
$object->log($top->get_result());
$object->log($video->get_result());
$object->log($video->children()->length);
$object->log($window->children()->length);
$object->log($window->children()[1] == $video);
$object->log($video->raise_child());
$object->log($window->assign_web_view(1)); /* diagnostic: assign_web_view: script web views are not available */
