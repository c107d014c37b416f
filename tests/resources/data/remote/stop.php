/* Run after the 14 files in the remote session: a message that lets the test end the run. */
$base_instance->register('stop', function($message) {
  $object->quit_application();
  return ['stopping' => 1];
});
