/* Television channels (to come). */

class Television {
  public $channels = [];
}

$television = new Television();
