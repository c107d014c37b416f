/* Two servers asked for on one port, one after the other: the first is closed before the second
starts, so the second can bind the port. */
class Base {
  public function __add_ws_connection($c) {
    $c->send(['hello' => 'client']);
    $c->add_response_callback(function($m) {
      if ($m['kind'] == 'quit') {
        $object->quit_application();
      }
    });
  }
}
$base_instance = new Base();
$object->set_ws_server('127.0.0.1', {{PORT}}, function($state) {
  $object->log('first ' . $state);
});
$object->set_ws_server('127.0.0.1', {{PORT}}, function($state) {
  $object->log('second ' . $state);
});
