/* The film library as the page shows it: the catalogue's items, searched and sorted, with their facts,
   rendered to HTML through the toolkit so that names and tags from files show as text. */

class Cinema {
  /* The items matching a search text (in title or path, ignoring case; empty: all), in one of the sort
     orders "title", "added" (newest first) or "duration" (any other name sorts by title). */
  public function items($search, $sort) {
    $db = $data->fetch('cinema');
    $columns = 'id, path, title, duration, width, height, codecs, file_size, added_at';
    $order = ' ORDER BY ' . $this->order_clause($sort);
    $text = $object->strings->trim('' . $search);
    if ($object->strings->strlen($text) == 0) {
      return $db->get_rows('SELECT ' . $columns . ' FROM items' . $order);
    }
    $where = ' WHERE instr(lower(title), lower(?)) > 0 OR instr(lower(path), lower(?)) > 0';
    return $db->get_rows('SELECT ' . $columns . ' FROM items' . $where . $order, [$text, $text]);
  }

  /* The reply to a library request: the items with their shown facts, their count and the grid's HTML. */
  public function library($search, $sort) {
    $rows = $this->items($search, $sort);
    $items = [];
    foreach ($rows as $row) {
      $items[] = $this->describe($row);
    }
    return ['count' => $items->length, 'items' => $items, 'html' => $this->render_grid($items)];
  }

  /* One item as the page shows it. */
  public function describe($row) {
    return [
      'id' => $row['id'],
      'path' => $row['path'],
      'title' => $this->title_of($row),
      'duration' => $this->format_duration($row['duration']),
      'picture_size' => $this->format_picture_size($row['width'], $row['height']),
      'codecs' => $row['codecs'],
      'file_size' => $this->format_size($row['file_size'])
    ];
  }

  /* The grid as one list of parts joined once: 1000 items are common, and elements built one by one
     cost several times more. Every value from the catalogue goes through the toolkit's escaping. */
  public function render_grid($items) {
    $parts = ['<ul class="library-grid">'];
    foreach ($items as $item) {
      $parts[] = '<li class="library-item" tabindex="0" data-id="' . $html_escape->attribute($item['id']) . '" data-path="' . $html_escape->attribute($item['path']) . '">';
      $parts[] = '<span class="title">' . $html_escape->text($item['title']) . '</span>';
      $parts[] = '<span class="duration">' . $html_escape->text($item['duration']) . '</span>';
      $parts[] = '<span class="picture_size">' . $html_escape->text($item['picture_size']) . '</span>';
      $parts[] = '<span class="codecs">' . $html_escape->text($item['codecs']) . '</span>';
      $parts[] = '<span class="file_size">' . $html_escape->text($item['file_size']) . '</span></li>';
    }
    $parts[] = '</ul>';
    return $object->strings->join($parts, '');
  }

  /* The title tag, or else the file's name. */
  public function title_of($row) {
    $title = $object->strings->trim('' . $row['title']);
    if ($object->strings->strlen($title) > 0) {
      return $title;
    }
    $parts = $files->remove_path_component('' . $row['path']);
    if ($object->item_is_object($parts)) {
      return $parts['last_component'];
    }
    return '' . $row['path'];
  }

  /* "m:ss" below an hour, "h:mm:ss" above; the empty text for an unknown duration. */
  public function format_duration($seconds) {
    if ($seconds <= 0) {
      return '';
    }
    $total = $math->floor($seconds);
    $hours = $math->floor($total / 3600);
    $minutes = $math->floor(($total % 3600) / 60);
    $rest = $total % 60;
    if ($hours > 0) {
      return $hours . ':' . $this->two_digits($minutes) . ':' . $this->two_digits($rest);
    }
    return $minutes . ':' . $this->two_digits($rest);
  }

  public function format_picture_size($width, $height) {
    if ($width <= 0 || $height <= 0) {
      return '';
    }
    return $width . '×' . $height;
  }

  /* Bytes in the largest unit that keeps a number of at least 1, with one decimal. */
  public function format_size($bytes) {
    if ($bytes >= 1073741824) {
      return $this->one_decimal($bytes / 1073741824) . ' GB';
    }
    if ($bytes >= 1048576) {
      return $this->one_decimal($bytes / 1048576) . ' MB';
    }
    if ($bytes >= 1024) {
      return $this->one_decimal($bytes / 1024) . ' KB';
    }
    if ($bytes > 0) {
      return $bytes . ' B';
    }
    return '';
  }

  private function one_decimal($value) {
    return $math->round_number($value * 10) / 10;
  }

  private function two_digits($number) {
    if ($number < 10) {
      return '0' . $number;
    }
    return '' . $number;
  }

  /* Sort orders are chosen from this fixed set, never written from the request into the SQL. */
  private function order_clause($sort) {
    $strings = $object->strings;
    $title = $this->shown_title_sql() . ' COLLATE NOCASE, path';
    if ($strings->compare($sort, 'added') == 0) {
      return 'added_at DESC, ' . $title;
    }
    if ($strings->compare($sort, 'duration') == 0) {
      return 'duration, ' . $title;
    }
    return $title;
  }

  /* The title as shown, in SQL: the title tag, else the file name (the path after its last slash). SQL
     texts need apostrophes, which a text literal cannot hold. */
  private function shown_title_sql() {
    $quote = $object->strings->apos();
    $slash = $quote . '/' . $quote;
    $nothing = $quote . $quote;
    $name = 'replace(path, rtrim(path, replace(path, ' . $slash . ', ' . $nothing . ')), ' . $nothing . ')';
    return '(CASE WHEN length(title) > 0 THEN title ELSE ' . $name . ' END)';
  }
}

$cinema = new Cinema();
