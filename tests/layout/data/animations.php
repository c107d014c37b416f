/* "animate" and "calculate_layout": both return at once; the whole window's tree moves to the frames
of the definitions. Without a callback nothing is called; with one it runs once the animation is over,
also for a duration of 0, a negative duration (taken as 0) and an easing that is not four numbers
(taken as linear). "calculate_layout" is posted before the "get_result" that follows it.
args: --window 1040x1480 --views
expect:
NULL
NULL
{"position":{"x":0,"y":0},"size":{"width":400,"height":100}}
after 0.5
{"position":{"x":0,"y":100},"size":{"width":1040,"height":30}}
after 0
after -1
after linear
box 0 0 1040 1480
  box 0 0 1040 1480
    box 0 0 1040 1480
      box 0 0 1040 1480
  box 0 0 1040 1480
    box 0 0 400 100
    box 0 100 1040 30
*/
$window = $object->get_layout();
$a = $window->make(0, ['set_width' => 200, 'set_height' => 100]);
$b = $window->make(0, ['set_width' => 100, 'set_height' => 100]);
$a->set_box(['set_width' => 400, 'set_height' => 100]);
$object->log($window->animate(0.3, [0.47, 0.53, 0.31, 0.96]));
$object->log($window->calculate_layout());
$object->log($a->get_result());
$b->set_box(['width_type' => 1, 'set_width' => 100, 'set_height' => 30]);
$window->animate(0.5, [0.25, 0.1, 0.25, 1], 0, function() {
  $object->log('after 0.5');
  $object->log($b->get_result());
  $window->animate(0, [0, 0, 1, 1], 0, function() {
    $object->log('after 0');
    $window->animate(-1, [0, 0, 1, 1], 0, function() {
      $object->log('after -1');
      $window->animate(0.2, 'fast', 0, function() {
        $object->log('after linear');
      });
    });
  });
});
