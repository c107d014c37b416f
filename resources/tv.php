/* Television channels (ToviTV.db): a channel is an ordered list of catalogue items, or a folder of them,
   played as one continuous broadcast from its start time. What is on, and where in it, follows from the
   clock alone, so tuning in starts the current item at the right place and every instance agrees. Times
   are seconds since 1970 (UTC); the page gets them also as local clock texts. */

class WallClock {
  public $epoch = '1970-01-01 00:00:00 +0000';

  /* Seconds since 1970 of a time stamp of the form 2024-05-01 20:15:00 +0200. */
  public function seconds_of($stamp) {
    return $date->diff_from_now($this->epoch, $stamp, 1);
  }

  /* The time stamp (UTC) of whole seconds since 1970. */
  public function stamp_of($seconds) {
    $whole = $this->whole($seconds);
    $days = $this->divide($whole, 86400);
    $rest = $whole - ($days * 86400);
    $day = $this->civil_date($days);
    $clock = $this->two($this->divide($rest, 3600)) . ':' . $this->two($this->divide($rest % 3600, 60)) . ':' . $this->two($rest % 60);
    return $day . ' ' . $clock . ' +0000';
  }

  /* The date yyyy-MM-dd of a day number since 1970 (proleptic Gregorian, days from 1970 on). */
  public function civil_date($days) {
    $z = $days + 719468;
    $era = $this->divide($z, 146097);
    $doe = $z - ($era * 146097);
    $yoe = $this->divide($doe - $this->divide($doe, 1460) + $this->divide($doe, 36524) - $this->divide($doe, 146096), 365);
    $doy = $doe - ((365 * $yoe) + $this->divide($yoe, 4) - $this->divide($yoe, 100));
    $mp = $this->divide((5 * $doy) + 2, 153);
    $day = $doy - $this->divide((153 * $mp) + 2, 5) + 1;
    $month = $mp + 3;
    if ($mp >= 10) {
      $month = $mp - 9;
    }
    $year = $yoe + ($era * 400);
    if ($month <= 2) {
      $year = $year + 1;
    }
    return $year . '-' . $this->two($month) . '-' . $this->two($day);
  }

  /* Now, in seconds since 1970. The date object tells whole days from a stamp to now; the last stamp that
     is a full day before now is found by halving, and now lies in the second a day after it: its middle
     is answered, so that the clock is off by half a second at most. */
  public function now() {
    $midnight = $this->seconds_of($date->get_date('yyyy-MM-dd HH:mm:ss Z'));
    $low = $midnight - 90000;
    $high = $midnight + 7200;
    while (($high - $low) > 1) {
      $middle = $low + $this->divide($high - $low, 2);
      if ($date->diff_from_now($this->stamp_of($middle)) >= 1) {
        $low = $middle;
      } else {
        $high = $middle;
      }
    }
    return $low + 86400 + (1 / 2);
  }

  /* The local time zone's distance from UTC in seconds, as of today. */
  public function local_offset() {
    $local = $this->seconds_of($date->get_date('yyyy-MM-dd HH:mm:ss Z'));
    $universal = $this->seconds_of($date->get_date('yyyy-MM-dd') . ' 00:00:00 +0000');
    return $universal - $local;
  }

  /* Seconds since 1970 of the local midnight that starts a day given as yyyy-MM-dd; the text NULL when
     it is not such a date. */
  public function local_midnight($day, $offset) {
    if ($object->preg_match('^[0-9]{4}-[0-9]{2}-[0-9]{2}$', '' . $day) == 0) {
      return 'NULL';
    }
    $universal = $this->seconds_of($day . ' 00:00:00 +0000');
    if ($universal == NULL) {
      return 'NULL';
    }
    return $universal - $offset;
  }

  /* The local clock time HH:mm of a moment. */
  public function local_time($seconds, $offset) {
    $local = $seconds + $offset;
    $whole = $this->whole($local);
    $of_day = $whole % 86400;
    if ($of_day < 0) {
      $of_day = $of_day + 86400;
    }
    return $this->two($this->divide($of_day, 3600)) . ':' . $this->two($this->divide($of_day % 3600, 60));
  }

  /* The local date yyyy-MM-dd of a moment. */
  public function local_date($seconds, $offset) {
    $local = $seconds + $offset;
    $whole = $this->whole($local);
    return $this->civil_date($this->divide($whole, 86400));
  }

  /* The whole number at or below a value ("%" and the math object cut to whole numbers first; "%" by a
     number far beyond any time keeps the whole part). */
  public function whole($value) {
    $cut = $value % 4000000000000;
    if ($cut > $value) {
      return $cut - 1;
    }
    return $cut;
  }

  /* The remainder of a division that keeps fractions: where a moment lies in a cycle of seconds. */
  public function remainder($a, $b) {
    return $a - ($b * $this->whole($a / $b));
  }

  /* Whole-number division rounding down, for whole numbers. */
  public function divide($a, $b) {
    $rest = $a % $b;
    if ($rest < 0) {
      $rest = $rest + $b;
    }
    return ($a - $rest) / $b;
  }

  public function two($number) {
    if ($number < 10) {
      return '0' . $number;
    }
    return '' . $number;
  }
}

class Television {
  public $clock = NULL;
  /* A day of short clips would be thousands of entries: a day's schedule stops after this many. */
  public $day_limit = 500;

  public function __construct() {
    $this->clock = new WallClock();
  }

  public function db() {
    return $data->fetch('tv');
  }

  /* The channels in their order. */
  public function channels() {
    return $this->db()->get_rows('SELECT id, name, address, position, starts_at FROM channels ORDER BY position, id');
  }

  /* One channel, or the text NULL. */
  public function channel($id) {
    return $this->db()->get_row('SELECT id, name, address, position, starts_at FROM channels WHERE id = ?', [$id]);
  }

  /* A new channel at the end of the list, of catalogue items (ids, in order) or of a folder (its items
     by path); it starts at the given moment, or now. Answers the channel, or an error text. */
  public function create($name, $item_ids, $folder, $starts) {
    $title = $object->strings->trim('' . $name);
    if ($object->strings->strlen($title) == 0) {
      return 'a channel needs a name';
    }
    $ids = $this->known_items($item_ids);
    if (!$object->item_is_array($ids)) {
      return $ids;
    }
    $place = '' . $folder;
    if ($object->strings->strlen($place) > 0) {
      if (!$files->is_dir($place)) {
        return 'the folder is not there';
      }
    }
    if (($ids->length == 0) && ($object->strings->strlen($place) == 0)) {
      return 'a channel needs items or a folder';
    }
    $start = $starts;
    if ($this->whole_number($start) == 0) {
      $start = $this->clock->now();
    }
    $db = $this->db();
    $last = $db->get_row('SELECT coalesce(max(position), 0) AS p FROM channels');
    $db->execute('BEGIN');
    $db->execute('INSERT INTO channels (name, address, position, starts_at) VALUES (?, ?, ?, ?)', [$title, $place, $last['p'] + 1, $start]);
    $id = $db->last_insert_id();
    $this->store_items($id, $ids);
    $db->execute('COMMIT');
    return $this->channel($id);
  }

  /* The ids of a request as a list of catalogue ids, or an error text when one is not in the catalogue. */
  public function known_items($item_ids) {
    $ids = [];
    if (!$object->item_is_array($item_ids)) {
      /* No items named (a folder channel). */
      if ($item_ids == NULL) {
        return $ids;
      }
      return 'the items are not a list';
    }
    $cinema_db = $data->fetch('cinema');
    foreach ($item_ids as $item_id) {
      $row = $cinema_db->get_row('SELECT id FROM items WHERE id = ?', ['' . $item_id]);
      if (!$object->item_is_object($row)) {
        return 'no item ' . $item_id . ' in the library';
      }
      $ids[] = $row['id'];
    }
    return $ids;
  }

  public function store_items($channel_id, $ids) {
    $db = $this->db();
    $db->execute('DELETE FROM channel_items WHERE channel_id = ?', [$channel_id]);
    $position = 0;
    foreach ($ids as $item_id) {
      $db->execute('INSERT INTO channel_items (channel_id, position, item_id) VALUES (?, ?, ?)', [$channel_id, $position, $item_id]);
      $position++;
    }
    return $position;
  }

  /* Replaces a channel's items; 1, or an error text. */
  public function set_items($id, $item_ids) {
    if (!$object->item_is_object($this->channel($id))) {
      return 'no such channel';
    }
    $ids = $this->known_items($item_ids);
    if (!$object->item_is_array($ids)) {
      return $ids;
    }
    $this->db()->execute('BEGIN');
    $this->store_items($id, $ids);
    $this->db()->execute('COMMIT');
    return 1;
  }

  public function rename($id, $name) {
    $title = $object->strings->trim('' . $name);
    if ($object->strings->strlen($title) == 0) {
      return 'a channel needs a name';
    }
    if (!$object->item_is_object($this->channel($id))) {
      return 'no such channel';
    }
    $this->db()->execute('UPDATE channels SET name = ? WHERE id = ?', [$title, $id]);
    return 1;
  }

  /* Moves a channel to a place (1 = first) in the list; the others keep their order. */
  public function move($id, $place) {
    if (!$object->item_is_object($this->channel($id))) {
      return 'no such channel';
    }
    if ($this->whole_number($place) == 0) {
      return 'the place is not a number';
    }
    $others = [];
    foreach ($this->channels() as $row) {
      if (!($row['id'] == $id)) {
        $others[] = $row['id'];
      }
    }
    $target = $place - 1;
    if ($target < 0) {
      $target = 0;
    }
    if ($target > $others->length) {
      $target = $others->length;
    }
    $order = [];
    $index = 0;
    foreach ($others as $other) {
      if ($index == $target) {
        $order[] = $id;
      }
      $order[] = $other;
      $index++;
    }
    if ($target == $others->length) {
      $order[] = $id;
    }
    $db = $this->db();
    $db->execute('BEGIN');
    $position = 1;
    foreach ($order as $channel_id) {
      $db->execute('UPDATE channels SET position = ? WHERE id = ?', [$position, $channel_id]);
      $position++;
    }
    $db->execute('COMMIT');
    return 1;
  }

  public function remove($id) {
    if (!$object->item_is_object($this->channel($id))) {
      return 'no such channel';
    }
    $db = $this->db();
    $db->execute('BEGIN');
    $db->execute('DELETE FROM channel_items WHERE channel_id = ?', [$id]);
    $db->execute('DELETE FROM channels WHERE id = ?', [$id]);
    $db->execute('COMMIT');
    return 1;
  }

  /* The playable items of a channel in broadcast order, with their durations: the stored list, or the
     catalogue's items under the channel's folder by path. Items without a known duration are left out,
     as are items that have left the catalogue. */
  public function items_of($channel) {
    $cinema_db = $data->fetch('cinema');
    $found = [];
    $folder = '' . $channel['address'];
    if ($object->strings->strlen($folder) > 0) {
      foreach ($cinema_db->get_rows('SELECT id, path, title, duration FROM items WHERE instr(path, ?) = 1 AND duration > 0 ORDER BY path', [$folder . '/']) as $row) {
        $found[] = $row;
      }
    }
    foreach ($this->db()->get_rows('SELECT item_id FROM channel_items WHERE channel_id = ? ORDER BY position', [$channel['id']]) as $entry) {
      $row = $cinema_db->get_row('SELECT id, path, title, duration FROM items WHERE id = ? AND duration > 0', [$entry['item_id']]);
      if ($object->item_is_object($row)) {
        $found[] = $row;
      }
    }
    return $found;
  }

  /* What a channel plays at a moment: {index, item, position (seconds into the item), started_at,
     ends_at}; the text NULL before its start or when it has nothing to play. */
  public function on_air($channel, $items, $moment) {
    $cycle = 0;
    foreach ($items as $item) {
      $cycle = $cycle + $item['duration'];
    }
    if ($cycle <= 0) {
      return 'NULL';
    }
    $elapsed = $moment - $channel['starts_at'];
    if ($elapsed < 0) {
      return 'NULL';
    }
    $into = $this->clock->remainder($elapsed, $cycle);
    $index = 0;
    foreach ($items as $item) {
      if ($into < $item['duration']) {
        return $this->entry($items, $index, $moment - $into, $into);
      }
      $into = $into - $item['duration'];
      $index++;
    }
    /* Rounding left a sliver past the last item: the list starts again. */
    return $this->entry($items, 0, $moment, 0);
  }

  public function entry($items, $index, $started, $position) {
    $item = $items[$index];
    return ['index' => $index, 'item' => $item, 'position' => $position, 'started_at' => $started, 'ends_at' => $started + $item['duration']];
  }

  /* The entries after one, in order, wrapping at the end of the list, up to a moment or a count. */
  public function following($items, $entry, $until, $limit) {
    $list = [];
    $current = $entry;
    while (($current['started_at'] < $until) && ($list->length < $limit)) {
      $list[] = $current;
      $next = $current['index'] + 1;
      if ($next >= $items->length) {
        $next = 0;
      }
      $current = $this->entry($items, $next, $current['ends_at'], 0);
    }
    return $list;
  }

  /* The guide: each channel with what is on now and next. */
  public function guide($moment) {
    $offset = $this->clock->local_offset();
    $rows = [];
    foreach ($this->channels() as $channel) {
      $items = $this->items_of($channel);
      $now_on = $this->on_air($channel, $items, $moment);
      $row = ['id' => $channel['id'], 'name' => $channel['name'], 'folder' => $channel['address'], 'place' => $channel['position'], 'starts_at' => $channel['starts_at'], 'item_count' => $items->length, 'now' => 'NULL', 'next' => 'NULL'];
      if ($object->item_is_object($now_on)) {
        $pair = $this->following($items, $now_on, $now_on['ends_at'] + 1, 2);
        $row['now'] = $this->describe($pair[0], $offset);
        $row['now']['position'] = $now_on['position'];
        $row['next'] = $this->describe($pair[1], $offset);
      }
      $rows[] = $row;
    }
    return $rows;
  }

  /* A channel's programme for one local day (yyyy-MM-dd): every entry that is on during it, the first one
     possibly begun the day before; the text NULL for an unknown channel or a wrong date. */
  public function day_schedule($id, $day, $offset) {
    $channel = $this->channel($id);
    if (!$object->item_is_object($channel)) {
      return 'NULL';
    }
    $from = $this->clock->local_midnight($day, $offset);
    if ($from == NULL) {
      return 'NULL';
    }
    $until = $from + 86400;
    $items = $this->items_of($channel);
    $moment = $from;
    if ($moment < $channel['starts_at']) {
      $moment = $channel['starts_at'];
    }
    $entries = [];
    $first = $this->on_air($channel, $items, $moment);
    if ($object->item_is_object($first)) {
      foreach ($this->following($items, $first, $until, $this->day_limit) as $entry) {
        $entries[] = $this->describe($entry, $offset);
      }
    }
    return ['id' => $channel['id'], 'name' => $channel['name'], 'date' => $day, 'entries' => $entries];
  }

  /* What to play to tune in to a channel now: the item's path and the position to start at. */
  public function tune($id, $moment) {
    $channel = $this->channel($id);
    if (!$object->item_is_object($channel)) {
      return 'NULL';
    }
    $now_on = $this->on_air($channel, $this->items_of($channel), $moment);
    if (!$object->item_is_object($now_on)) {
      return 'NULL';
    }
    return ['channel' => $channel['id'], 'item_id' => $now_on['item']['id'], 'path' => $now_on['item']['path'], 'title' => $cinema->title_of($now_on['item']), 'position' => $now_on['position'], 'ends_at' => $now_on['ends_at']];
  }

  /* An entry as the page shows it. */
  public function describe($entry, $offset) {
    $item = $entry['item'];
    return ['item_id' => $item['id'], 'title' => $cinema->title_of($item), 'path' => $item['path'], 'duration' => $item['duration'], 'starts_at' => $entry['started_at'], 'ends_at' => $entry['ends_at'], 'start' => $this->clock->local_time($entry['started_at'], $offset), 'end' => $this->clock->local_time($entry['ends_at'], $offset), 'day' => $this->clock->local_date($entry['started_at'], $offset)];
  }

  /* The month grid of the calendar, with today marked when it lies in that month. */
  public function calendar($year, $month) {
    $grid = $date->get_month($year, $month);
    $today = $date->get_date('yyyy-MM-dd');
    return ['grid' => $grid, 'today' => $today];
  }

  /* The page's and remote clients' messages about channels. An error reply changes nothing. */
  public function register_messages($app) {
    $tv = $this;
    $app->register('channels', function($message) {
      return ['channels' => $tv->guide($tv->moment_of($message))];
    });
    $app->register('create_channel', function($message) {
      $made = $tv->create($app->member_text($message, 'name'), $object->get_dict_value($message, 'items'), $app->member_text($message, 'folder'), $app->member_text($message, 'starts_at'));
      if (!$object->item_is_object($made)) {
        return ['error' => $made];
      }
      return ['channel' => $made, 'channels' => $tv->guide($tv->moment_of($message))];
    });
    $app->register('rename_channel', function($message) {
      return $tv->outcome($tv->rename($app->member_text($message, 'id'), $app->member_text($message, 'name')), $message);
    });
    $app->register('move_channel', function($message) {
      return $tv->outcome($tv->move($app->member_text($message, 'id'), $app->member_text($message, 'place')), $message);
    });
    $app->register('delete_channel', function($message) {
      return $tv->outcome($tv->remove($app->member_text($message, 'id')), $message);
    });
    $app->register('set_channel_items', function($message) {
      return $tv->outcome($tv->set_items($app->member_text($message, 'id'), $object->get_dict_value($message, 'items')), $message);
    });
    $app->register('channel_schedule', function($message) {
      $day = $app->member_text($message, 'date');
      if ($object->strings->strlen($day) == 0) {
        $day = $date->get_date('yyyy-MM-dd');
      }
      $found = $tv->day_schedule($app->member_text($message, 'id'), $day, $tv->clock->local_offset());
      if (!$object->item_is_object($found)) {
        return ['error' => 'no such channel or date'];
      }
      return $found;
    });
    $app->register('tv_calendar', function($message) {
      $year = $app->member_text($message, 'year');
      $month = $app->member_text($message, 'month');
      if (($tv->whole_number($year) == 0) || ($tv->whole_number($month) == 0)) {
        $current = $date->get_current_date();
        $year = $current['year'];
        $month = $current['month'];
      }
      return $tv->calendar($year, $month);
    });
    return 1;
  }

  /* The moment a message asks about ("at", seconds since 1970), or now. */
  public function moment_of($message) {
    $at = '' . $object->get_dict_value($message, 'at');
    if ($this->whole_number($at) == 1) {
      return $at + 0;
    }
    return $this->clock->now();
  }

  /* 1 for a text of digits (the empty text counts as digits for "is_numeric"). */
  public function whole_number($value) {
    $text = '' . $value;
    if ($object->strings->strlen($text) == 0) {
      return 0;
    }
    if ($object->strings->is_numeric($text) == 1) {
      return 1;
    }
    return 0;
  }

  /* 1 answers the guide; a text is the error. */
  public function outcome($result, $message) {
    if ($result == 1) {
      return ['channels' => $this->guide($this->moment_of($message))];
    }
    return ['error' => $result];
  }
}

$television = new Television();
