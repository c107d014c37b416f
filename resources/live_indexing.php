/* The media folders: chosen with the file chooser and kept in main.db. With none chosen yet, the first
   start offers the user's videos folder and the demo clips, so a fresh install shows a library. */

class LiveIndexing {
  /* The stored folders, in the order they were added. */
  public function folders() {
    $paths = [];
    foreach ($data->fetch('player')->get_rows('SELECT path FROM media_folders ORDER BY added_at, path') as $row) {
      $paths[] = $row['path'];
    }
    return $paths;
  }

  /* Stores a folder; 1 when it is a folder that was not stored before. */
  public function add_folder($path) {
    $folder = '' . $path;
    if ($object->strings->strlen($folder) == 0) {
      return 0;
    }
    if (!$files->is_dir($folder)) {
      return 0;
    }
    $main = $data->fetch('player');
    if ($object->item_is_object($main->get_row('SELECT path FROM media_folders WHERE path = ?', [$folder]))) {
      return 0;
    }
    $main->execute('INSERT INTO media_folders (path, added_at) VALUES (?, datetime(?))', [$folder, 'now']);
    return 1;
  }

  public function remove_folder($path) {
    $folder = '' . $path;
    $data->fetch('player')->execute('DELETE FROM media_folders WHERE path = ?', [$folder]);
    /* Its films go with it; a folder inside another stored folder keeps them there. */
    foreach ($this->folders() as $other) {
      if ($object->strings->strpos($folder, $other . '/') == 0) {
        return 1;
      }
    }
    $data->fetch('cinema')->execute('DELETE FROM items WHERE instr(path, ?) = 1', [$folder . '/']);
    return 1;
  }

  /* Shows the folder chooser; a newly chosen folder is stored and handed to the callback. */
  public function choose_folder($chosen) {
    $live = $this;
    $files->picker('', 1, 0, function($path) {
      if ($live->add_folder($path) == 1) {
        $chosen($path);
      }
    });
    return 1;
  }

  /* The folders a first start suggests that exist on this machine. */
  public function suggestions() {
    $found = [];
    foreach (['videos', 'demo'] as $kind) {
      $folder = $files->user_folder($kind);
      if ($object->strings->strlen($folder) > 0) {
        if ($files->is_dir($folder)) {
          $found[] = $folder;
        }
      }
    }
    return $found;
  }

  /* Once, while no folder is stored: stores the suggestions. A user who removes them later is not
     asked again. Returns the folders added. */
  public function offer_first_folders() {
    $main = $data->fetch('player');
    $marker = 'first_folders_offered';
    if ($object->item_is_object($main->get_row('SELECT value FROM settings WHERE key = ?', [$marker]))) {
      return [];
    }
    $added = [];
    if ($this->folders()->length == 0) {
      foreach ($this->suggestions() as $folder) {
        if ($this->add_folder($folder) == 1) {
          $added[] = $folder;
        }
      }
    }
    $main->execute('INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)', [$marker, '1']);
    return $added;
  }
}

$live_indexing = new LiveIndexing();
