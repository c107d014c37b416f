/* Media tabs playing the library's items (to come with playback). */

class Player {
  public $tabs = [];
}

$player = new Player();
