/* The application object that the page and remote clients talk to: one dispatcher from message type to
   handler, whose replies are maps; and the databases, whose tables are created or migrated on start. */

class AppDatabases {
  /* Per database, the statements that bring it from one version to the next, oldest first: a database
     at version n has run the first n. Versions are kept in main.db. Add steps at the end, never change
     one that has shipped. */
  public $migrations = [];

  public function __construct() {
    /* A changed file is measured again. Its text holds semicolons, so it stands alone. */
    $levels_reset = 'CREATE TRIGGER IF NOT EXISTS items_levels_reset AFTER UPDATE OF file_size, modified_at ON items BEGIN UPDATE items SET audio_state = NULL, audio_level = NULL, max_audio_level = NULL WHERE id = NEW.id; END';
    $this->migrations = [
      'player' => [
        'CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT)',
        'CREATE TABLE IF NOT EXISTS media_folders (path TEXT PRIMARY KEY, added_at TEXT)',
        'CREATE TABLE IF NOT EXISTS resume_positions (path TEXT PRIMARY KEY, position REAL, updated_at TEXT)',
        'CREATE TABLE IF NOT EXISTS recently_played (path TEXT PRIMARY KEY, played_at TEXT)'
      ],
      'cinema' => [
        'CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, title TEXT, duration REAL, width INTEGER, height INTEGER, codecs TEXT, file_size INTEGER, modified_at TEXT, added_at TEXT)',
        'CREATE INDEX IF NOT EXISTS items_title ON items (title)',
        'ALTER TABLE items ADD COLUMN audio_level REAL',
        'ALTER TABLE items ADD COLUMN max_audio_level REAL',
        'ALTER TABLE items ADD COLUMN audio_state TEXT',
        $levels_reset
      ],
      'tv' => [
        'CREATE TABLE IF NOT EXISTS channels (id INTEGER PRIMARY KEY, name TEXT, address TEXT, position INTEGER)',
        'ALTER TABLE channels ADD COLUMN starts_at REAL',
        'CREATE TABLE IF NOT EXISTS channel_items (channel_id INTEGER NOT NULL, position INTEGER NOT NULL, item_id INTEGER NOT NULL)',
        'CREATE INDEX IF NOT EXISTS channel_items_channel ON channel_items (channel_id, position)'
      ]
    ];
  }

  /* Brings every database to its latest version. */
  public function open() {
    $main = $data->fetch('player');
    $main->execute('CREATE TABLE IF NOT EXISTS schema_versions (name TEXT PRIMARY KEY, version INTEGER NOT NULL)');
    foreach (['player', 'cinema', 'tv'] as $name) {
      $this->migrate($name);
    }
    return $this->versions();
  }

  /* The version of each database, as a map. */
  public function versions() {
    $found = $object->create();
    foreach ($data->fetch('player')->get_rows('SELECT name, version FROM schema_versions ORDER BY name') as $row) {
      $found[$row['name']] = $row['version'];
    }
    return $found;
  }

  public function version_of($name) {
    $row = $data->fetch('player')->get_row('SELECT version FROM schema_versions WHERE name = ?', [$name]);
    if ($object->item_is_object($row)) {
      return $row['version'];
    }
    return 0;
  }

  private function migrate($name) {
    $steps = $object->get_dict_value($this->migrations, $name);
    $target = $steps->length;
    $database = $data->fetch($name);
    for ($index = $this->version_of($name); $index < $target; $index++) {
      $database->execute($steps[$index]);
    }
    $data->fetch('player')->execute('INSERT OR REPLACE INTO schema_versions (name, version) VALUES (?, ?)', [$name, $target]);
    return $target;
  }
}

/* Remote control: with remote access on in the settings, a WebSocket server on loopback (or on the
   address the user named) takes the same messages as the page, and every client hears the player's
   state whenever a message changes it, and the channels whenever they change. */
class RemoteControl {
  public $connections = [];
  public $listening = 0;
  public $address = '';
  public $port = 0;
  public $default_port = 8765;
  /* After these, every client hears the player's new state. */
  public $player_changes = ['play_item', 'play_channel', 'pause', 'play', 'set_time', 'set_volume', 'close_player', 'choose_screens'];
  /* After these, every client hears the channels with what is on now. */
  public $channel_changes = ['create_channel', 'rename_channel', 'move_channel', 'delete_channel', 'set_channel_items'];

  public function setting($key, $otherwise) {
    $row = $data->fetch('player')->get_row('SELECT value FROM settings WHERE key = ?', ['remote.' . $key]);
    if ($object->item_is_object($row)) {
      $value = $object->strings->trim('' . $row['value']);
      if ($object->strings->strlen($value) > 0) {
        return $value;
      }
    }
    return $otherwise;
  }

  public function enabled() {
    return $this->setting('enabled', 0) == 1;
  }

  /* 1 when the server was started for remote access and remote access has been switched off since. */
  public function switched_off() {
    if ($this->listening == 0) {
      return 0;
    }
    if ($this->enabled()) {
      return 0;
    }
    return 1;
  }

  /* Starts the server when remote access is on and it is not listening where the settings say. A
     server cannot be stopped from here: once remote access is off, clients are refused instead. */
  public function apply() {
    if (!$this->enabled()) {
      return 0;
    }
    $address = $this->setting('address', '127.0.0.1');
    $port = $this->setting('port', $this->default_port) + 0;
    if (($port < 1) || ($port > 65535)) {
      $port = $this->default_port;
    }
    if ($this->listening == 1) {
      if (($port == $this->port) && ($object->strings->compare($address, $this->address) == 0)) {
        return 1;
      }
    }
    $remote = $this;
    $this->address = $address;
    $this->port = $port;
    $this->listening = 1;
    $object->set_ws_server($address, $port, function($state) {
      if ($state == 0) {
        $remote->listening = 0;
      }
    });
    return 1;
  }

  /* A client: each of its messages is answered like a page message while remote access is on. */
  public function add($connection) {
    $remote = $this;
    $this->connections[] = $connection;
    $connection->add_remove_callback(function() {
      $object->remove_item($remote->connections, $connection);
    });
    $connection->add_response_callback(function($message) {
      if ($remote->switched_off() == 1) {
        $connection->send(['type' => 'error', 'error' => 'remote access is off']);
        return 0;
      }
      $connection->send($base_instance->receive_messages($message));
    });
    return 1;
  }

  public function send_all($value) {
    foreach ($this->connections as $connection) {
      $connection->send($value);
    }
    return $this->connections->length;
  }

  /* Tells the clients what a successful message changed. The player carries out pausing, seeking and
     the volume a moment later; what the handler answered is the state it is going to. */
  public function changed($type, $answer) {
    if ($this->connections->length == 0) {
      return 0;
    }
    if ($this->listed($type, $this->player_changes) == 1) {
      $state = $this->player_state();
      foreach (['paused', 'time', 'volume'] as $key) {
        $value = $object->get_dict_value($answer, $key);
        if ($this->present($value) == 1) {
          $state[$key] = $value;
        }
      }
      return $this->send_all(['type' => 'state', 'state' => $state]);
    }
    if ($this->listed($type, $this->channel_changes) == 1) {
      return $this->send_all(['type' => 'channels_changed', 'channels' => $television->guide($television->clock->now())]);
    }
    return 0;
  }

  /* 1 for a value a map really holds ("get_dict_value" answers the text NULL for a missing one). */
  public function present($value) {
    if ($object->item_is_object($value)) {
      return 1;
    }
    if ($object->strings->strlen('' . $value) == 0) {
      return 0;
    }
    if ($object->strings->compare('' . $value, 'NULL') == 0) {
      return 0;
    }
    return 1;
  }

  public function player_state() {
    if ($object->item_is_object($object->get_dict_value($player, 'state'))) {
      return $player->state();
    }
    return ['path' => '', 'paused' => 0, 'screens' => 0];
  }

  public function listed($type, $types) {
    foreach ($types as $candidate) {
      if ($object->strings->compare($type, $candidate) == 0) {
        return 1;
      }
    }
    return 0;
  }

  /* Tunes in: the item on now plays from where the broadcast is. */
  public function play_channel($id) {
    $tuned = $television->tune($id, $television->clock->now());
    if (!$object->item_is_object($tuned)) {
      return ['error' => 'nothing on this channel'];
    }
    if (!$object->item_is_object($object->get_dict_value($player, 'play_item'))) {
      return ['error' => 'nothing can play here'];
    }
    /* The broadcast's place, not where the film was left. */
    $data->fetch('player')->execute('DELETE FROM resume_positions WHERE path = ?', [$tuned['path']]);
    $reply = $player->play_item($tuned['item_id'], '', 'single');
    if (!($object->get_dict_value($reply, 'error') == NULL)) {
      return $reply;
    }
    $audio_normalization->apply_to_player();
    /* Opening the video takes a moment: the place is taken again once it is open. */
    $again = $television->tune($id, $television->clock->now());
    if ($object->item_is_object($again)) {
      if ($again['item_id'] == $tuned['item_id']) {
        $tuned = $again;
      }
    }
    $tab = $player->current();
    if ($object->item_is_object($tab)) {
      $tab->set_time($tuned['position'] * 1000, 1);
    }
    return $tuned;
  }
}

class App {
  public $handlers = [];
  public $databases = NULL;
  public $remote = NULL;
  /* 1 while files are being indexed (the host reads it as the application property). */
  public $indexing = 0;

  public function __construct() {
    $app = $this;
    $this->remote = new RemoteControl();
    $this->handlers = $object->create();
    $this->register('library', function($message) {
      return $app->library_reply($message);
    });
    $this->register('app_state', function($message) {
      return ['indexing_in_progress' => $app->indexing];
    });
    $this->register('media_folders', function($message) {
      return $app->folders_reply();
    });
    $this->register('add_media_folder', function($message) {
      $live_indexing->choose_folder(function($path) {
        $app->reindex();
      });
      return $app->folders_reply();
    });
    $this->register('remove_media_folder', function($message) {
      $live_indexing->remove_folder($app->member_text($message, 'path'));
      $app->reindex();
      return $app->folders_reply();
    });
    $this->register('reindex', function($message) {
      $app->reindex();
      return ['indexing_in_progress' => 1];
    });
    $this->register('display_settings', function($message) {
      return $display_settings->reply();
    });
    $this->register('set_display', function($message) {
      return $display_settings->update($message);
    });
    $this->register('toggle_fullscreen', function($message) {
      $object->enter_fullscreen();
      return ['toggled' => 1];
    });
    $this->register('ping', function($message) {
      return ['pong' => 1];
    });
    $this->register('remote_access', function($message) {
      return $display_settings->remote_reply();
    });
    $this->register('set_remote_access', function($message) {
      return $display_settings->update_remote($message);
    });
    $player->register_handlers($this);
    $television->register_messages($this);
    $audio_normalization->register_messages($this);
    $this->register('play_channel', function($message) {
      return $app->remote->play_channel($app->member_text($message, 'id'));
    });
    $this->register('remote_state', function($message) {
      return ['state' => $app->remote->player_state(), 'listening' => $app->remote->listening, 'clients' => $app->remote->connections->length];
    });
  }

  /* Opens the databases and tells the host that nothing is being indexed. */
  public function start() {
    $this->databases = new AppDatabases();
    $this->databases->open();
    $this->set_indexing(0);
    $live_indexing->offer_first_folders();
    $this->follow_handlers();
    $this->remote->apply();
    $this->reindex();
    return $this;
  }

  /* What follows other handlers: a change of the remote-access setting starts the server at once, and
     every video plays at the loudness target, scaled by the player's volume. */
  public function follow_handlers() {
    $app = $this;
    $this->after('set_remote_access', function() {
      $app->remote->apply();
    });
    foreach (['play_item', 'set_volume', 'choose_screens'] as $type) {
      $this->after($type, function() {
        $audio_normalization->apply_to_player();
      });
    }
    return 1;
  }

  /* Runs a function after the handler of a type (when there is one) has answered without an error. */
  public function after($type, $then) {
    $handler = $object->get_dict_value($this->handlers, $type);
    if (!$object->item_is_object($handler)) {
      return 0;
    }
    $this->register($type, $this->followed($handler, $then));
    return 1;
  }

  /* A handler and what follows it, made here so that each pair keeps its own variables. */
  public function followed($handler, $then) {
    return function($message) {
      $answer = $handler($message);
      if ($object->item_is_object($answer)) {
        if ($object->get_dict_value($answer, 'error') == NULL) {
          $then();
        }
      }
      return $answer;
    };
  }

  /* A new search of the media folders; the page hears the progress and then the new library. */
  public function reindex() {
    $app = $this;
    $cinema_indexing->index(function($summary) {
      /* New and changed items (and any left unmeasured before) get their loudness measured. */
      $audio_normalization->measure(0, function($levels) {
        return 1;
      });
      /* A catalogue that stayed as it was: nothing for the page to redraw. */
      if (($summary['added'] + $summary['changed'] + $summary['removed']) == 0) {
        return 0;
      }
      $object->send('app.receive_messages(data)', ['data' => ['type' => 'library_changed', 'summary' => $summary]]);
    });
    return 1;
  }

  public function folders_reply() {
    return ['folders' => $live_indexing->folders(), 'suggestions' => $live_indexing->suggestions(), 'indexing_in_progress' => $this->indexing];
  }

  /* Quitting asks first while this is on. */
  public function set_indexing($on) {
    $this->indexing = $on;
    $object->set_app_property('indexing_in_progress', $on == 1);
    return $on;
  }

  /* Makes a handler answer messages of a type: it receives the message and returns a map. */
  public function register($type, $handler) {
    $object->set_dict_value($this->handlers, '' . $type, $handler);
    return $this;
  }

  /* Every message from the page (and from remote clients) comes here. The reply is a map with the
     message's type (or "error" for a type nobody handles) and its "request_id" when it had one. */
  public function receive_messages($message) {
    $type = $this->member_text($message, 'type');
    $handler = $object->get_dict_value($this->handlers, $type);
    $reply = ['type' => 'error', 'error' => 'unknown message type'];
    $problem = $this->problem_with($type, $message);
    if ($object->strings->strlen($problem) > 0) {
      $handler = 0;
      $reply['error'] = $problem;
    }
    if ($object->item_is_object($handler)) {
      $answer = $handler($message);
      if ($object->item_is_object($answer)) {
        $reply = $answer;
      }
      /* A handler that refuses answers with an error member; its reply says so in its type. */
      if ($object->get_dict_value($reply, 'error') == NULL) {
        $reply['type'] = $type;
        $this->remote->changed($type, $reply);
      } else {
        $reply['type'] = 'error';
      }
    }
    $reply['request'] = $type;
    $request_id = $this->member_text($message, 'request_id');
    if ($object->strings->strlen($request_id) > 0) {
      $reply['request_id'] = $request_id;
    }
    return $reply;
  }

  /* Why a message cannot be carried out, checked before its handler runs: the player's numbers must be
     numbers in their range (a remote client's "soon" must not seek to the start). The empty text when
     nothing is wrong. */
  public function problem_with($type, $message) {
    if ($object->strings->compare($type, 'set_time') == 0) {
      return $this->range_problem($message, 'time', 0, 'NULL');
    }
    if ($object->strings->compare($type, 'set_volume') == 0) {
      return $this->range_problem($message, 'volume', 0, 100);
    }
    return '';
  }

  public function range_problem($message, $key, $lowest, $highest) {
    $text = $object->strings->trim($this->member_text($message, $key));
    if ($object->preg_match('^-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?$', $text) == 0) {
      return $key . ' is not a number';
    }
    $value = $object->to_number($text);
    if ($value < $lowest) {
      return $key . ' is out of range';
    }
    if (!($highest == NULL)) {
      if ($value > $highest) {
        return $key . ' is out of range';
      }
    }
    return '';
  }

  /* A member of a message as text; the empty text when the message has no such member. Looked up by
     walking the keys: reading a missing key would add it, and the text NULL may be a real value. */
  public function member_text($message, $key) {
    if (!$object->item_is_object($message)) {
      return '';
    }
    foreach ($message as $name => $value) {
      if ($object->strings->compare($name, $key) == 0) {
        return '' . $value;
      }
    }
    return '';
  }

  /* A remote client: each message it sends is answered like a page message. */
  public function __add_ws_connection($connection) {
    return $this->remote->add($connection);
  }

  public function library_reply($message) {
    return $cinema->library($this->member_text($message, 'search'), $this->member_text($message, 'sort'));
  }
}

$base_instance = new App();
$base_instance->start();
