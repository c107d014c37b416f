/* A page of captions: a title row, a column of three text boxes under it, a video box beside them
and a scrolling list; laid out again once the definitions changed. The GTK window test runs this
program in a real window and finds its widgets where these views are.
args: --window 800x600 --views
expect:
3
box 0 0 800 600
  box 0 0 800 600
    box 0 0 800 600
      box 0 0 800 600
  box 0 0 800 600
    box 0 0 800 60
      text 0 0 800 60
    box 0 60 400 540
      box 0 0 400 100
        text 0 0 400 100
      box 0 100 400 100
        text 0 0 400 100
      box 0 200 400 150
        text 0 0 400 150
    video 400 60 400 300
    scroll 400 360 400 240
      box 0 0 400 400
        box 0 0 400 200
          text 0 0 400 200
        box 0 200 400 200
          text 0 0 400 200
*/
$window = $object->get_layout();
$title = $window->make(0, ['width_type' => 1, 'set_width' => 100, 'set_height' => 60, 'string_content' => 'Films of the week']);
$column = $window->make(0, ['set_rectangle' => [0, 60, 400, 0]]);
$column->make(0, ['width_type' => 1, 'set_width' => 100, 'set_height' => 100, 'string_content' => 'The first caption']);
$column->make(0, ['width_type' => 1, 'set_width' => 100, 'set_height' => 100, 'string_content' => 'A second caption, long enough to wrap over more than one line of its box']);
$last = $column->make(0, ['width_type' => 1, 'set_width' => 100, 'set_height' => 80, 'string_content' => 'Third']);
$video = $window->make(0, ['set_rectangle' => [400, 60, 0, 240]], 1);
$list = $window->make(0, ['set_rectangle' => [400, 360, 0, 0], 'overflow' => 1]);
$list->make(0, ['width_type' => 1, 'set_width' => 100, 'set_height' => 200, 'string_content' => 'One']);
$list->make(0, ['width_type' => 1, 'set_width' => 100, 'set_height' => 200, 'string_content' => 'Two']);
$last->set_box(['width_type' => 1, 'set_width' => 100, 'set_height' => 150, 'string_content' => 'Third, taller']);
$object->log($column->children()->length);
$window->calculate_layout();
