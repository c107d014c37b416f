/* Loudness of the catalogue's items: each item's mean and peak level is measured once (after indexing
   finds it, or again on demand) and kept in ToviCinema.db; an item in which nothing was heard is marked
   as having no audio. At playback an item gets the tab volume that brings it to one target loudness. */

class AudioNormalization {
  public $running = 0;
  /* Callbacks of requests that came during a run; they get the next one. */
  public $waiting = [];
  public $again = 0;
  /* Target mean level in dB when the settings name none: quiet enough that most films can reach it
     without a volume above 100. */
  public $default_target = 24;
  public $lowest_target = 60;

  /* The target mean level in dB (a negative number). */
  public function target() {
    $row = $data->fetch('player')->get_row('SELECT value FROM settings WHERE key = ?', ['audio.target_level']);
    if ($object->item_is_object($row)) {
      return $object->to_number($row['value']);
    }
    return 0 - $this->default_target;
  }

  /* Stores a new target; 1, or an error text when it is not a level from -60 to 0 dB. */
  public function set_target($level) {
    $text = $object->strings->trim('' . $level);
    if ($object->preg_match('^-?[0-9]+(\.[0-9]+)?$', $text) == 0) {
      return 'the target is not a number';
    }
    $value = $object->to_number($text);
    if (($value > 0) || ($value < (0 - $this->lowest_target))) {
      return 'the target lies outside -60 to 0 dB';
    }
    $data->fetch('player')->execute('INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)', ['audio.target_level', '' . $value]);
    return 1;
  }

  /* Measures the items that have no levels yet (every item when all is 1); the callback hears
     {measured, without_audio}. A request during a run is served by the next run. */
  public function measure($all, $done) {
    $this->waiting[] = $done;
    if ($all == 1) {
      $this->again = 1;
    }
    if ($this->running == 1) {
      return 0;
    }
    $this->run();
    return 1;
  }

  public function run() {
    $normalization = $this;
    $callbacks = $this->waiting;
    $this->waiting = [];
    $this->running = 1;
    $db = $data->fetch('cinema');
    if ($this->again == 1) {
      $db->execute('UPDATE items SET audio_state = NULL, audio_level = NULL, max_audio_level = NULL');
      $this->again = 0;
    }
    /* Files that are not there (an unplugged disk) wait until they are: they are not silent. */
    $pending = [];
    foreach ($db->get_rows('SELECT id, path FROM items WHERE audio_state IS NULL ORDER BY id') as $row) {
      if ($files->exists('' . $row['path']) == 1) {
        $pending[] = $row;
      }
    }
    $finish = function($levels) {
      $summary = $normalization->store($pending, $levels);
      $normalization->running = 0;
      if ($pending->length > 0) {
        $normalization->progress('done', 100);
      }
      if ($normalization->waiting->length > 0) {
        $normalization->run();
      }
      foreach ($callbacks as $callback) {
        $callback($summary);
      }
    };
    if ($pending->length == 0) {
      $finish([]);
      return 1;
    }
    $list = [];
    foreach ($pending as $row) {
      $list[] = ['path' => '' . $row['path'], 'id' => $row['id']];
    }
    $media->operations->find_audio_levels($list, $finish, function($percent) {
      $normalization->progress('loudness', $math->round_number($percent));
    });
    return 1;
  }

  /* The page's progress bar, in percent. */
  public function progress($phase, $percent) {
    $object->send('app.receive_messages(data)', ['data' => ['type' => 'indexing_progress', 'phase' => $phase, 'done' => $percent, 'total' => 100, 'label' => 'Measuring loudness']]);
    return 1;
  }

  /* Keeps the measured levels; every measured item that gave none has no audio. */
  public function store($pending, $levels) {
    $db = $data->fetch('cinema');
    $heard = $object->create();
    $measured = 0;
    $silent = 0;
    $db->execute('BEGIN');
    foreach ($levels as $level) {
      $mean = $this->decibels($level['audio_level']);
      $peak = $this->decibels($level['max_audio_level']);
      /* As texts: numbers would be bound as whole numbers. */
      $db->execute('UPDATE items SET audio_level = ?, max_audio_level = ?, audio_state = ? WHERE id = ?', ['' . $mean, '' . $peak, 'measured', $level['id']]);
      $object->set_dict_value($heard, '' . $level['id'], 1);
      $measured++;
    }
    foreach ($pending as $row) {
      if (!($object->get_dict_value($heard, '' . $row['id']) == 1)) {
        $db->execute('UPDATE items SET audio_state = ? WHERE id = ?', ['none', $row['id']]);
        $silent++;
      }
    }
    $db->execute('COMMIT');
    return ['measured' => $measured, 'without_audio' => $silent];
  }

  /* A level as the measurement writes it ("-20.5 dB") as a number. */
  public function decibels($text) {
    return $object->to_number($object->strings->trim($object->strings->str_replace('dB', '', '' . $text)));
  }

  /* The stored levels of an item (by id or path): {audio_level, max_audio_level, audio_state}, or the
     text NULL for an item not in the catalogue. */
  public function levels_of($item) {
    return $data->fetch('cinema')->get_row('SELECT id, path, audio_level, max_audio_level, audio_state FROM items WHERE id = ? OR path = ?', ['' . $item, '' . $item]);
  }

  /* The tab volume (0 to 100) that plays an item at the target loudness. Quiet items cannot be raised
     past 100; items not measured, or without audio, play at 100. Set it before playback starts, so
     that the level never jumps while the item plays. */
  public function volume_for($item) {
    $row = $this->levels_of($item);
    if (!$object->item_is_object($row)) {
      return 100;
    }
    if (!($object->strings->compare('' . $row['audio_state'], 'measured') == 0)) {
      return 100;
    }
    $gain = $this->target() - $row['audio_level'];
    if ($gain >= 0) {
      return 100;
    }
    $volume = $math->round_number(100 * $math->pow(10, $gain / 20));
    if ($volume < 0) {
      return 0;
    }
    return $volume;
  }

  /* Gives each of the player's videos the volume of its loudness, scaled by the player's volume. Done
     as a video starts and when the user changes the volume, so a level never jumps by itself. */
  public function apply_to_player() {
    $tabs = $object->get_dict_value($player, 'tabs');
    $paths = $object->get_dict_value($player, 'paths');
    if ((!$object->item_is_array($tabs)) || (!$object->item_is_array($paths))) {
      return 0;
    }
    $base = $object->get_dict_value($player, 'volume');
    if ($base == NULL) {
      $base = 100;
    }
    foreach ($tabs as $index => $tab) {
      $tab->set_volume($math->round_number(($base * $this->volume_for($paths[$index])) / 100));
    }
    return $tabs->length;
  }

  /* The page's and remote clients' messages about loudness. */
  public function register_messages($app) {
    $normalization = $this;
    $app->register('measure_loudness', function($message) {
      $normalization->measure(1, function($summary) {
        $object->send('app.receive_messages(data)', ['data' => ['type' => 'loudness_measured', 'summary' => $summary]]);
      });
      return ['measuring' => 1];
    });
    $app->register('loudness', function($message) {
      $item = $app->member_text($message, 'item');
      $row = $normalization->levels_of($item);
      if (!$object->item_is_object($row)) {
        return ['error' => 'no such item'];
      }
      return ['item' => $row['id'], 'audio_level' => $row['audio_level'], 'max_audio_level' => $row['max_audio_level'], 'audio_state' => '' . $row['audio_state'], 'volume' => $normalization->volume_for($row['id']), 'target' => $normalization->target()];
    });
    $app->register('loudness_target', function($message) {
      return ['target' => $normalization->target()];
    });
    $app->register('set_loudness_target', function($message) {
      $result = $normalization->set_target($app->member_text($message, 'target'));
      if ($result == 1) {
        return ['target' => $normalization->target()];
      }
      return ['error' => $result];
    });
    return 1;
  }
}

$audio_normalization = new AudioNormalization();
