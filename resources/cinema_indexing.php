/* Filling the film catalogue (ToviCinema.db) from a search of the media folders: one row per film,
   added, updated when the file changed and removed when it is gone. The page hears the progress. */

class CinemaIndexing {
  public $running = 0;
  /* Callbacks of requests that came while a run was going; they get the next run. */
  public $waiting = [];
  public $last_summary = [];
  /* The folders of the run going on (or the last one). */
  public $searched = [];
  /* The facts read from each found item. */
  public $attributes = ['kMDItemPath', 'kMDItemDurationSeconds', 'kMDItemPixelWidth', 'kMDItemPixelHeight', 'kMDItemCodecs', 'kMDItemFSSize', 'kMDItemTitle', 'kMDItemFSContentChangeDate'];

  /* Indexes the folders now, or right after the run going on; the callback gets the summary
     {count, added, changed, removed}. */
  public function index($done) {
    $this->waiting[] = $done;
    if ($this->running == 1) {
      return 0;
    }
    $this->run();
    return 1;
  }

  public function run() {
    $indexing = $this;
    $callbacks = $this->waiting;
    $this->waiting = [];
    $this->running = 1;
    $base_instance->set_indexing(1);
    $folders = $this->present_folders();
    $this->searched = $folders;
    $this->progress('searching', 0, 0);
    $finish = function($items) {
      $summary = $indexing->store($items);
      $indexing->last_summary = $summary;
      $indexing->running = 0;
      if ($indexing->waiting->length > 0) {
        $indexing->run();
      } else {
        $base_instance->set_indexing(0);
      }
      $indexing->progress('done', $summary['count'], $summary['count']);
      foreach ($callbacks as $callback) {
        $callback($summary);
      }
    };
    if ($folders->length == 0) {
      $finish([]);
      return 1;
    }
    $files->search->new_search('kMDItemContentTypeTree == %@', ['public.movie'], $folders, $finish);
    return 1;
  }

  /* The stored folders that are there now. The films of a folder that is missing (an unplugged disk)
     stay in the catalogue until it is back or removed from the list. */
  public function present_folders() {
    $present = [];
    foreach ($live_indexing->folders() as $folder) {
      if ($files->is_dir($folder)) {
        $present[] = $folder;
      }
    }
    return $present;
  }

  /* 1 when the path lies inside one of the searched folders. */
  public function under_searched($path) {
    foreach ($this->searched as $folder) {
      if ($object->strings->strpos($path, $folder . '/') == 0) {
        return 1;
      }
    }
    return 0;
  }

  /* Tells the page how far indexing is; nothing is sent while the catalogue is empty and there is
     nothing to index. */
  public function progress($phase, $done, $total) {
    if ($this->searched->length == 0) {
      return 0;
    }
    $object->send('app.receive_messages(data)', ['data' => ['type' => 'indexing_progress', 'phase' => $phase, 'done' => $done, 'total' => $total, 'indexing_in_progress' => $this->running]]);
    return 1;
  }

  public function stored_count() {
    $row = $data->fetch('cinema')->get_row('SELECT count(*) AS n FROM items');
    return $row['n'];
  }

  /* Brings the catalogue in line with the found items in one transaction. Durations are bound as texts:
     numbers bind as whole numbers, and the schedule of a channel needs their fractions. */
  public function store($items) {
    $db = $data->fetch('cinema');
    /* Rows by path, and the paths in a list: maps filled with set_dict_value are not walked by foreach. */
    $known = $object->create();
    $known_paths = [];
    foreach ($db->get_rows('SELECT id, path, file_size, modified_at FROM items') as $row) {
      $object->set_dict_value($known, '' . $row['path'], $row);
      $known_paths[] = '' . $row['path'];
    }
    $seen = $object->create();
    $added = 0;
    $changed = 0;
    $removed = 0;
    $total = $items->length;
    $db->execute('BEGIN');
    $position = 0;
    foreach ($items as $item) {
      $facts = $this->facts_of($item);
      $path = $facts['path'];
      if ($object->strings->strlen($path) > 0) {
        $object->set_dict_value($seen, $path, 1);
        $row = $object->get_dict_value($known, $path);
        if (!$object->item_is_object($row)) {
          $db->execute('INSERT INTO items (path, title, duration, width, height, codecs, file_size, modified_at, added_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, datetime(?))', [$path, $facts['title'], '' . $facts['duration'], $facts['width'], $facts['height'], $facts['codecs'], $facts['file_size'], $facts['modified_at'], 'now']);
          $added++;
        } else if ($this->unchanged($row, $facts) == 0) {
          $db->execute('UPDATE items SET title = ?, duration = ?, width = ?, height = ?, codecs = ?, file_size = ?, modified_at = ? WHERE path = ?', [$facts['title'], '' . $facts['duration'], $facts['width'], $facts['height'], $facts['codecs'], $facts['file_size'], $facts['modified_at'], $path]);
          $changed++;
        }
      }
      $position++;
      if (($position % 200) == 0) {
        $this->progress('storing', $position, $total);
      }
    }
    foreach ($known_paths as $path) {
      if ($this->gone($path, $seen) == 1) {
        $db->execute('DELETE FROM items WHERE path = ?', [$path]);
        $removed++;
      }
    }
    $db->execute('COMMIT');
    return ['count' => $this->stored_count(), 'added' => $added, 'changed' => $changed, 'removed' => $removed];
  }

  /* 1 when a stored film was not found again in the folders searched. */
  public function gone($path, $seen) {
    if ($object->get_dict_value($seen, $path) == 1) {
      return 0;
    }
    return $this->under_searched($path);
  }

  /* 1 when the stored row still describes the file (same size and change date). */
  public function unchanged($row, $facts) {
    if (!($row['file_size'] == $facts['file_size'])) {
      return 0;
    }
    if ($object->strings->compare('' . $row['modified_at'], $facts['modified_at']) == 0) {
      return 1;
    }
    return 0;
  }

  /* The catalogue's columns from one found item; missing facts are empty or 0. */
  public function facts_of($item) {
    $values = $item->get_values($this->attributes);
    $codecs = $object->get_dict_value($values, 'kMDItemCodecs');
    $codec_text = '';
    if ($object->item_is_array($codecs)) {
      $codec_text = $object->strings->join($codecs, ', ');
    }
    return [
      'path' => '' . $this->value_of($values, 'kMDItemPath', ''),
      'title' => '' . $this->value_of($values, 'kMDItemTitle', ''),
      'duration' => $this->value_of($values, 'kMDItemDurationSeconds', 0),
      'width' => $this->value_of($values, 'kMDItemPixelWidth', 0),
      'height' => $this->value_of($values, 'kMDItemPixelHeight', 0),
      'codecs' => $codec_text,
      'file_size' => $this->value_of($values, 'kMDItemFSSize', 0),
      'modified_at' => '' . $this->value_of($values, 'kMDItemFSContentChangeDate', '')
    ];
  }

  public function value_of($values, $name, $otherwise) {
    $found = $object->get_dict_value($values, $name);
    if ($object->item_is_object($found)) {
      return $found;
    }
    /* Missing facts come as the text NULL; loose equality also takes empty texts and 0. */
    if ($found == NULL) {
      return $otherwise;
    }
    return $found;
  }
}

$cinema_indexing = new CinemaIndexing();
