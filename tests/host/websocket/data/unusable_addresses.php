/* Servers that cannot listen: each callback hears 0 once, never 1, and the call still returns 1. Each
server is asked for once the previous one has answered, so none is closed before it tried. With no
server left listening, the program ends by itself. */
$object->log('returned ' . $object->set_ws_server('', 70000, function($state) {
  $object->log('port 70000: ' . $state);
  $object->log('returned ' . $object->set_ws_server('', '80.5', function($state) {
    $object->log('port 80.5: ' . $state);
    $object->log('returned ' . $object->set_ws_server('127.0.0.1', {{BUSY_PORT}}, function($state) {
      $object->log('busy port: ' . $state);
      $object->log('returned ' . $object->set_ws_server('no-such-host.invalid', 0, function($state) {
        $object->log('unknown host: ' . $state);
      }));
    }));
  }));
}));
