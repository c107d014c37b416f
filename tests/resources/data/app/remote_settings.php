/* Run after the 14 files: remote access starts off on its default port; turning it on and choosing a port
   are stored, turning it off too, and a port outside 1024 to 65535 is refused. Turning it on starts the
   server, which keeps the run going until the program quits.
expect:
0 8765
1 47391
1 47391
0 47391
*/
$line = function($reply) {
  $object->log($reply['enabled'] . ' ' . $reply['port']);
};
$line($base_instance->receive_messages(['type' => 'remote_access']));
$line($base_instance->receive_messages(['type' => 'set_remote_access', 'enabled' => 1, 'port' => 47391]));
$line($base_instance->receive_messages(['type' => 'set_remote_access', 'port' => 80]));
$base_instance->receive_messages(['type' => 'set_remote_access', 'enabled' => 0, 'port' => 70000]);
$line($display_settings->remote_reply());
$object->quit_application();
