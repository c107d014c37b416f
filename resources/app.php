/* The application object that the page and remote clients talk to. */

class App {
  public function receive_messages($message) {
    return ['type' => 'unknown'];
  }
}

$base_instance = new App();
