/* The application's program. Until the media center is bundled it only greets the page: the page
asks for the status when it has loaded, and the answer says that the script program runs. */
class App {
  public function receive_messages($m) {
    if ($m['kind'] == 'hello') {
      return ['kind' => 'status', 'text' => 'The script program is running. The media center is not bundled yet.'];
    }
    return 'NULL';
  }
}
$base_instance = new App();
$object->log('app: the program has started');
