/* A server that greets each client, answers its messages by their "kind" and says when it has gone.
The driver fills in the port. */
class Base {
  public function __add_ws_connection($c) {
    $c->send(['hello' => 'client']);
    $c->add_response_callback(function($m) {
      if ($m['a'] == 1) {
        $object->log('first 1');
      }
      if ($m['kind'] == 'echo') {
        $c->send($m['value']);
      }
      if ($m['kind'] == 'quit') {
        $object->quit_application();
      }
    });
    $c->add_response_callback(function($m) {
      if ($m['a'] == 1) {
        $object->log('second 1');
      }
    });
    $c->add_remove_callback(function() {
      $object->log('removed one');
      $c->send(['too late']);
    });
    $c->add_remove_callback(function() {
      $object->log('removed two');
    });
  }
}
$base_instance = new Base();
$object->set_ws_server('', {{PORT}}, function($state) {
  $object->log('server ' . $state);
});
