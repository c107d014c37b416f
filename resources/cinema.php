/* The film library as the page shows it (to come with the page). */

class Cinema {
  public $items = [];
}

$cinema = new Cinema();
