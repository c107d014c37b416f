/* Filling the film catalogue from the searches of the media folders (to come with the library screens). */

class CinemaIndexing {
  public $in_progress = 0;
}

$cinema_indexing = new CinemaIndexing();
