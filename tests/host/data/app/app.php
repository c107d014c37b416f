/* The page bridge fixture: answers the test page by the message's "kind". The driver fills in the
version, the work the main script does before it finishes, the port, the indexing flag and whether
a worker keeps waiting on the main thread once the page is ready. */
class Base {
  public function receive_messages($m) {
    $object->log('received ' . $m['kind']);
    if ($m['kind'] == 'echo') {
      return $m['value'];
    }
    if ($m['kind'] == 'text') {
      return $m['text'];
    }
    if ($m['kind'] == 'count') {
      return ['i' => $m['i']];
    }
    if ($m['kind'] == 'send') {
      $object->send($m['body'], $m['values'], function() {
        $object->log('send callback');
      });
      return 'NULL';
    }
    if ($m['kind'] == 'send_result') {
      $object->send_result($m['text']);
      return 'NULL';
    }
    if ($m['kind'] == 'reload') {
      $object->reload_app();
      return 'NULL';
    }
    if ($m['kind'] == 'fullscreen') {
      $object->enter_fullscreen();
      return 'NULL';
    }
    if ($m['kind'] == 'quit') {
      $object->quit_application();
      return 'NULL';
    }
    if ($m['kind'] == 'indexing') {
      $object->set_app_property('indexing_in_progress', $m['value']);
      return 'NULL';
    }
    if ($m['kind'] == 'log') {
      $object->log('page ' . $m['text']);
      if ($m['text'] == 'ready' && {{WAIT_ON_MAIN}}) {
        $this->wait_on_main();
      }
      return 'NULL';
    }
    return 'NULL';
  }

  /* Keeps a worker waiting for the main thread, call after call, until the process ends. */
  public function wait_on_main() {
    $layout = $object->get_layout();
    $object->log('waiting on the main thread');
    $i = 0;
    while ($i < 10000000) {
      $layout->get_result();
      $i = $i + 1;
    }
  }
}
$base_instance = new Base();
$object->log('version {{VERSION}} starts');
$object->set_app_property('indexing_in_progress', {{INDEXING}});
$i = 0;
while ($i < {{WORK}}) {
  $i = $i + 1;
}
$object->set_ws_server('127.0.0.1', {{PORT}}, function($state) {
  $object->log('ws ' . $state);
});
$object->log('version {{VERSION}} done');
