/* Start-up only: the cost of running a program that does nothing. */
$object->log(1);
