/* Zoom, screen mode and theme as the page shows them, kept in the settings of main.db. Values are
   checked against their allowed ranges before they are stored. */

class DisplaySettings {
  public $defaults = ['zoom' => 100, 'theme' => 'dark', 'screen_mode' => 'single'];

  /* The stored value of a setting, or the default. */
  public function value($key) {
    $row = $data->fetch('player')->get_row('SELECT value FROM settings WHERE key = ?', ['display.' . $key]);
    if ($object->item_is_object($row)) {
      return $row['value'];
    }
    return $this->defaults[$key];
  }

  public function store($key, $value) {
    $data->fetch('player')->execute('INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)', ['display.' . $key, '' . $value]);
    return $value;
  }

  /* All display settings as the page's reply. */
  public function reply() {
    return ['zoom' => $this->value('zoom') + 0, 'theme' => $this->value('theme'), 'screen_mode' => $this->value('screen_mode')];
  }

  /* Applies the members of a message that name a display setting; others are ignored. */
  public function update($message) {
    $zoom = $object->get_dict_value($message, 'zoom');
    if (!($zoom == NULL)) {
      if ($zoom >= 50) {
        if ($zoom <= 300) {
          $this->store('zoom', $math->round($zoom));
        }
      }
    }
    $theme = '' . $object->get_dict_value($message, 'theme');
    if ($this->one_of($theme, ['dark', 'light']) == 1) {
      $this->store('theme', $theme);
    }
    $mode = '' . $object->get_dict_value($message, 'screen_mode');
    if ($this->one_of($mode, ['single', 'grid', 'strip']) == 1) {
      $this->store('screen_mode', $mode);
    }
    return $this->reply();
  }

  /* Remote access as the settings show it: on or off, and the port remote clients connect to. */
  public function remote_reply() {
    $row = $data->fetch('player')->get_row('SELECT value FROM settings WHERE key = ?', ['remote.enabled']);
    $enabled = 0;
    if ($object->item_is_object($row)) {
      $enabled = $row['value'] + 0;
    }
    $port = 8765;
    $row = $data->fetch('player')->get_row('SELECT value FROM settings WHERE key = ?', ['remote.port']);
    if ($object->item_is_object($row)) {
      $port = $row['value'] + 0;
    }
    return ['enabled' => $enabled, 'port' => $port];
  }

  /* Stores the members of a message that name a remote-access setting; a port outside 1024 to 65535
     is refused. */
  public function update_remote($message) {
    $main = $data->fetch('player');
    /* Read as texts: a 0 would compare equal to the missing member's NULL. */
    $enabled = $base_instance->member_text($message, 'enabled');
    if ($object->strings->strlen($enabled) > 0) {
      $on = 0;
      if (($enabled + 0) == 1) {
        $on = 1;
      }
      $main->execute('INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)', ['remote.enabled', '' . $on]);
    }
    $port = $base_instance->member_text($message, 'port');
    if ($object->strings->strlen($port) > 0) {
      $number = $port + 0;
      if ($number >= 1024) {
        if ($number <= 65535) {
          $main->execute('INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)', ['remote.port', '' . $math->floor($number)]);
        }
      }
    }
    return $this->remote_reply();
  }

  public function one_of($text, $allowed) {
    foreach ($allowed as $candidate) {
      if ($object->strings->compare($text, $candidate) == 0) {
        return 1;
      }
    }
    return 0;
  }
}

$display_settings = new DisplaySettings();
