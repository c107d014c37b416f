/* Media folders and the searches over them. The indexing itself comes with the library screens; until
   then this file only names the folder list that the settings keep. */

class LiveIndexing {
  public $folders = [];
}

$live_indexing = new LiveIndexing();
