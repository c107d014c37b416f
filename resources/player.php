/* The player: library items play in media tabs in the video area, driven by the page's player overlay.
   In single mode a new item replaces the one playing; in grid and strip mode it plays beside the others.
   Where each film was left and what was played lately are kept in main.db. */

class Player {
  /* The open tabs, oldest first, and the catalogue path each one plays; the newest is the one the
     overlay's controls and times speak of. */
  public $tabs = [];
  public $paths = [];
  public $mode = 'single';
  public $volume = 100;
  /* The time of the newest tab when its resume position was last stored, in seconds. */
  public $stored_time = 0;
  /* Positions closer than this to either end are not worth resuming, in seconds (less for short films). */
  public $resume_margin = 5;

  /* Makes the app answer the overlay's messages. */
  public function register_handlers($app) {
    $the_player = $this;
    $app->register('play_item', function($message) {
      return $the_player->play_item($app->member_text($message, 'id'), $app->member_text($message, 'path'), $app->member_text($message, 'mode'));
    });
    $app->register('pause', function($message) {
      return $the_player->pause();
    });
    $app->register('play', function($message) {
      return $the_player->resume();
    });
    $app->register('set_time', function($message) {
      return $the_player->set_time($object->get_dict_value($message, 'time'));
    });
    $app->register('set_volume', function($message) {
      return $the_player->set_volume($object->get_dict_value($message, 'volume'));
    });
    $app->register('time', function($message) {
      return ['time' => $the_player->time()];
    });
    $app->register('total_time', function($message) {
      return ['total_time' => $the_player->total_time()];
    });
    $app->register('player_state', function($message) {
      return $the_player->state();
    });
    $app->register('close_player', function($message) {
      return ['closed' => $the_player->close_all()];
    });
    $app->register('choose_screens', function($message) {
      return $the_player->choose_screens($app->member_text($message, 'mode'));
    });
    $app->register('extend_to_window', function($message) {
      return $the_player->extend_to_window();
    });
    $app->register('recently_played', function($message) {
      return ['items' => $the_player->recently_played()];
    });
    return $app;
  }

  /* Plays a film of the library. Only paths of the catalogue play: the page names an item, not a file. */
  public function play_item($id, $path, $mode) {
    $file = $this->catalogue_path($id, $path);
    if ($object->strings->strlen($file) == 0) {
      return ['playing' => 0, 'error' => 'not in the library'];
    }
    /* Without a window (a remote client of a program run headless) there is nowhere to play. */
    if ($object->get_layout() == NULL) {
      return ['playing' => 0, 'error' => 'no window to play in'];
    }
    $this->mode = $this->known_mode($mode);
    if ($object->strings->compare($this->mode, 'single') == 0) {
      $this->close_all();
    }
    $tab = $media->add_tab(0);
    if (!$object->item_is_object($tab)) {
      return ['playing' => 0, 'error' => 'no window to play in'];
    }
    $resume = $this->resume_position($file);
    $the_player = $this;
    $resumed = 0;
    $tab->register_callback(0);
    $tab->register_callback(0);
    $tab->register_callback(0);
    /* Once the film plays and its length is known: back to where it was left. */
    $tab->register_callback(function($length) {
      if ($resumed == 0) {
        $resumed = 1;
        if ($the_player->worth_resuming($resume, $length / 1000) == 1) {
          $tab->set_time($resume * 1000, 1);
        }
      }
    });
    $tab->set_volume($this->volume);
    $tab->play($file);
    $this->tabs[] = $tab;
    $this->paths[] = $file;
    $this->stored_time = $resume;
    $this->remember_played($file);
    $this->arrange();
    return ['playing' => 1, 'path' => $file, 'resume' => $resume, 'screens' => $this->tabs->length];
  }

  /* The path of a catalogue item by its id, else by its path; the empty text when it is not there. */
  public function catalogue_path($id, $path) {
    $db = $data->fetch('cinema');
    if ($object->strings->strlen($id) > 0) {
      $row = $db->get_row('SELECT path FROM items WHERE id = ?', [$id + 0]);
      if ($object->item_is_object($row)) {
        return '' . $row['path'];
      }
    }
    if ($object->strings->strlen($path) > 0) {
      $row = $db->get_row('SELECT path FROM items WHERE path = ?', [$path]);
      if ($object->item_is_object($row)) {
        return '' . $row['path'];
      }
    }
    return '';
  }

  public function known_mode($mode) {
    foreach (['grid', 'strip'] as $candidate) {
      if ($object->strings->compare($mode, $candidate) == 0) {
        return $candidate;
      }
    }
    return 'single';
  }

  /* The newest tab, or 0 when nothing plays. */
  public function current() {
    $count = $this->tabs->length;
    if ($count == 0) {
      return 0;
    }
    return $this->tabs[$count - 1];
  }

  public function current_path() {
    $count = $this->paths->length;
    if ($count == 0) {
      return '';
    }
    return $this->paths[$count - 1];
  }

  /* Every tab pauses; each one's place is kept. */
  public function pause() {
    foreach ($this->tabs as $index => $tab) {
      if ($tab->is_playing() == 1) {
        $tab->pause();
      }
      $this->store_position($this->paths[$index], $tab);
    }
    return ['paused' => 1];
  }

  /* Every paused tab plays again ("pause" of a tab toggles). */
  public function resume() {
    foreach ($this->tabs as $tab) {
      if ($tab->is_playing() == 0) {
        $tab->pause();
      }
    }
    return ['paused' => 0];
  }

  /* Seeks the newest tab, in seconds. */
  public function set_time($seconds) {
    $tab = $this->current();
    $target = $this->number_or_zero($seconds);
    if ($target < 0) {
      $target = 0;
    }
    if ($object->item_is_object($tab)) {
      $tab->set_time($target * 1000, 1);
    }
    return ['time' => $target];
  }

  /* Sets the volume of every tab, 0 to 100. */
  public function set_volume($volume) {
    $level = $this->number_or_zero($volume);
    if ($level < 0) {
      $level = 0;
    }
    if ($level > 100) {
      $level = 100;
    }
    $level = $math->round($level);
    $this->volume = $level;
    foreach ($this->tabs as $tab) {
      $tab->set_volume($level);
    }
    return ['volume' => $level];
  }

  /* The newest tab's time in seconds. Every few seconds of playback its place is stored, so a film
     is resumed even after the program ended without closing it. */
  public function time() {
    $tab = $this->current();
    if (!$object->item_is_object($tab)) {
      return 0;
    }
    $seconds = $tab->time() / 1000;
    $moved = $seconds - $this->stored_time;
    if (($moved >= $this->resume_margin) || ($moved <= (0 - $this->resume_margin))) {
      $this->store_position($this->current_path(), $tab);
    }
    return $seconds;
  }

  public function total_time() {
    $tab = $this->current();
    if (!$object->item_is_object($tab)) {
      return 0;
    }
    return $tab->total_time() / 1000;
  }

  public function state() {
    $tab = $this->current();
    $paused = 0;
    if ($object->item_is_object($tab)) {
      $paused = 1 - $tab->is_playing();
    }
    return ['path' => $this->current_path(), 'time' => $this->time(), 'total_time' => $this->total_time(), 'paused' => $paused, 'volume' => $this->volume, 'screens' => $this->tabs->length, 'mode' => $this->mode];
  }

  /* Closes every tab, keeping where each was left; answers how many were open. */
  public function close_all() {
    $count = $this->tabs->length;
    foreach ($this->tabs as $index => $tab) {
      $this->store_position($this->paths[$index], $tab);
      $tab->close();
    }
    $this->tabs = [];
    $this->paths = [];
    return $count;
  }

  /* The newest tab moves to a window of its own. It stays in the lists, so the overlay's controls still
     reach it; closing the player closes it too. */
  public function extend_to_window() {
    $tab = $this->current();
    if ($object->item_is_object($tab)) {
      $tab->extend_to_window();
      return ['extended' => 1, 'screens' => $this->tabs->length];
    }
    return ['extended' => 0, 'error' => 'nothing plays'];
  }

  /* Single: the newest tab alone; grid: all in a grid; strip: the newest large beside the others. */
  public function choose_screens($mode) {
    $this->mode = $this->known_mode($mode);
    if ($object->strings->compare($this->mode, 'single') == 0) {
      while ($this->tabs->length > 1) {
        /* "array_pop" takes the first, the oldest. */
        $tab = $object->array_pop($this->tabs);
        $path = $object->array_pop($this->paths);
        $this->store_position($path, $tab);
        $tab->close();
      }
    }
    return ['mode' => $this->mode, 'screens' => $this->tabs->length, 'grid' => $this->arrange()];
  }

  /* Lays the tabs out for the mode; the grid's size (columns) as the video area answers it. */
  public function arrange() {
    if ($this->tabs->length < 2) {
      return 1;
    }
    if ($object->strings->compare($this->mode, 'strip') == 0) {
      $media->choose_screens_alt($this->current());
      return $this->tabs->length;
    }
    return $media->choose_screens() + 0;
  }

  /* Where a film was left, in seconds; 0 when it starts from the beginning. */
  public function resume_position($path) {
    $row = $data->fetch('player')->get_row('SELECT position FROM resume_positions WHERE path = ?', [$path]);
    if ($object->item_is_object($row)) {
      return $row['position'] + 0;
    }
    return 0;
  }

  /* Keeps a tab's place. Near either end there is nothing to resume; a tab whose film has not opened
     yet knows no place and changes nothing. */
  public function store_position($path, $tab) {
    $total = $tab->total_time() / 1000;
    if ($total <= 0) {
      return 0;
    }
    $seconds = $tab->time() / 1000;
    $this->stored_time = $seconds;
    $main = $data->fetch('player');
    if ($this->worth_resuming($seconds, $total) == 1) {
      $main->execute('INSERT OR REPLACE INTO resume_positions (path, position, updated_at) VALUES (?, ?, datetime(?))', [$path, $seconds, 'now']);
      return 1;
    }
    $main->execute('DELETE FROM resume_positions WHERE path = ?', [$path]);
    return 0;
  }

  /* 1 when a place is far enough from both ends of a film of this length (seconds). */
  public function worth_resuming($seconds, $total) {
    $margin = $this->resume_margin;
    if (($total / 10) < $margin) {
      $margin = $total / 10;
    }
    if ($seconds <= $margin) {
      return 0;
    }
    if ($seconds >= ($total - $margin)) {
      return 0;
    }
    return 1;
  }

  public function remember_played($path) {
    $data->fetch('player')->execute('INSERT OR REPLACE INTO recently_played (path, played_at) VALUES (?, datetime(?))', [$path, 'now']);
    return 1;
  }

  /* The paths played lately, newest first. */
  public function recently_played() {
    $paths = [];
    foreach ($data->fetch('player')->get_rows('SELECT path FROM recently_played ORDER BY played_at DESC, rowid DESC LIMIT 20') as $row) {
      $paths[] = '' . $row['path'];
    }
    return $paths;
  }

  /* A number from a message member; 0 for anything else. */
  public function number_or_zero($value) {
    if ($value == NULL) {
      return 0;
    }
    return $value + 0;
  }
}

$player = new Player();
