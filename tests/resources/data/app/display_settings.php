/* Run after the 14 files: display settings start at their defaults, are stored when valid and keep
   their value when a message names an unknown mode or a zoom out of range.
expect:
100 dark single
150 light single
150 light grid
*/
$line = function($reply) {
  $object->log($reply['zoom'] . ' ' . $reply['theme'] . ' ' . $reply['screen_mode']);
};
$line($base_instance->receive_messages(['type' => 'display_settings']));
$line($base_instance->receive_messages(['type' => 'set_display', 'zoom' => 150, 'theme' => 'light', 'screen_mode' => 'nonsense']));
$base_instance->receive_messages(['type' => 'set_display', 'zoom' => 5000, 'theme' => 'pink', 'screen_mode' => 'grid']);
$line($display_settings->reply());
