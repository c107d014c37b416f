/* "raise_child" puts a box's view in front of its siblings; a scrolling box's scroll view is what
sits among the siblings, so that is what moves (its document view stays inside it).
args: --window 400x300 --views
expect:
NULL
NULL
box 0 0 400 300
  box 0 0 400 300
    box 0 0 400 300
      box 0 0 400 300
  box 0 0 400 300
    box 0 100 400 100
    scroll 0 0 400 100
      box 0 0 400 200
        box 0 0 400 200
    box 0 200 400 50
*/
$window = $object->get_layout();
$list = $window->make(0, ['set_rectangle' => [0, 0, 0, 200], 'overflow' => 1]);
$list->make(0, ['width_type' => 1, 'set_width' => 100, 'set_height' => 200]);
$middle = $window->make(0, ['set_rectangle' => [0, 100, 0, 100]]);
$bottom = $window->make(0, ['set_rectangle' => [0, 200, 0, 50]]);
$window->calculate_layout();
$object->log($list->raise_child());
$object->log($bottom->raise_child());
