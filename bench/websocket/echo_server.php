/* The script echo server of the benchmark: every message goes back as it came, and each connection
that ends says so. */
class Base {
  public function __add_ws_connection($c) {
    $c->add_response_callback(function($m) { $c->send($m); });
    $c->add_remove_callback(function() { $object->log('removed'); });
  }
}
$base_instance = new Base();
$object->set_ws_server('127.0.0.1', 0, function($state) {
  $object->log('server ' . $state);
});
