/* Run after the 14 files: channels made, renamed, reordered and deleted through page messages, the guide
   with now and next, a folder channel, the calendar; requests that name no channel, an unknown item, no
   name or a wrong date get an error reply and leave the channels as they were.
expect:
created News 1
created Films 2
created Folder 3
News|Films|Folder
now A 100 next B
folder 2 Y X
renamed Morning|Films|Folder
moved Folder|Morning|Films
moved Folder|Films|Morning
error no such channel
error no item 999 in the library
error a channel needs a name
error a channel needs items or a folder
error the folder is not there
error no such channel or date
error the place is not a number
unchanged Folder|Films|Morning 2
deleted Folder|Morning
schedule Morning 2026-03-02 A
calendar 1 2026 2 3
this month 1 1
*/
$cinema_db = $data->fetch('cinema');
$cinema_db->execute('DELETE FROM items');
$ids = [];
foreach (['A' => 600, 'B' => 1200] as $title => $length) {
  $cinema_db->execute('INSERT INTO items (path, title, duration) VALUES (?, ?, ?)', ['/films/' . $title . '.mkv', $title, $length]);
  $ids[] = $cinema_db->last_insert_id();
}
/* The folder of the databases is there in every run. */
$folder = $files->remove_path_component($files->user_folder('demo'))['path'];
foreach (['Y', 'X'] as $title) {
  $cinema_db->execute('INSERT INTO items (path, title, duration) VALUES (?, ?, ?)', [$folder . '/' . $title . 'clip.mkv', $title, 60]);
}
$cinema_db->execute('INSERT INTO items (path, title, duration) VALUES (?, ?, ?)', [$folder . '/unknown length.mkv', 'Z', 0]);
$start = $television->clock->seconds_of('2026-03-01 22:00:00 +0000');
$ask = function($message) {
  return $base_instance->receive_messages($message);
};
$names = function($reply) {
  $found = [];
  foreach ($reply['channels'] as $channel) {
    $found[] = $channel['name'];
  }
  return $object->strings->join($found, '|');
};
$made = $ask(['type' => 'create_channel', 'name' => 'News', 'items' => $ids, 'starts_at' => $start, 'at' => $start + 100]);
$news = $made['channel']['id'];
$object->log('created ' . $made['channel']['name'] . ' ' . $made['channel']['position']);
$made = $ask(['type' => 'create_channel', 'name' => 'Films', 'items' => [$ids[1]], 'starts_at' => $start]);
$films = $made['channel']['id'];
$object->log('created ' . $made['channel']['name'] . ' ' . $made['channel']['position']);
$made = $ask(['type' => 'create_channel', 'name' => 'Folder', 'folder' => $folder, 'starts_at' => $start, 'at' => $start + 70]);
$folder_channel = $made['channel']['id'];
$object->log('created ' . $made['channel']['name'] . ' ' . $made['channel']['position']);
$guide = $ask(['type' => 'channels', 'at' => $start + 100]);
$object->log($names($guide));
$first = $guide['channels'][0];
$object->log('now ' . $first['now']['title'] . ' ' . $first['now']['position'] . ' next ' . $first['next']['title']);
$third = $guide['channels'][2];
$object->log('folder ' . $third['item_count'] . ' ' . $third['now']['title'] . ' ' . $third['next']['title']);
$object->log('renamed ' . $names($ask(['type' => 'rename_channel', 'id' => $news, 'name' => 'Morning'])));
$object->log('moved ' . $names($ask(['type' => 'move_channel', 'id' => $folder_channel, 'place' => 1])));
$object->log('moved ' . $names($ask(['type' => 'move_channel', 'id' => $news, 'place' => 9])));
foreach ([
  ['type' => 'rename_channel', 'id' => 999, 'name' => 'Nope'],
  ['type' => 'set_channel_items', 'id' => $news, 'items' => [$ids[0], 999]],
  ['type' => 'create_channel', 'name' => ' ', 'items' => $ids],
  ['type' => 'create_channel', 'name' => 'Empty'],
  ['type' => 'create_channel', 'name' => 'Gone', 'folder' => '/no/such/folder'],
  ['type' => 'channel_schedule', 'id' => $news, 'date' => 'tomorrow'],
  ['type' => 'move_channel', 'id' => $news, 'place' => 'top']
] as $bad) {
  $reply = $ask($bad);
  $object->log($reply['type'] . ' ' . $reply['error']);
}
$guide = $ask(['type' => 'channels', 'at' => $start]);
$object->log('unchanged ' . $names($guide) . ' ' . $guide['channels'][2]['item_count']);
$object->log('deleted ' . $names($ask(['type' => 'delete_channel', 'id' => $films])));
$day = $ask(['type' => 'channel_schedule', 'id' => $news, 'date' => '2026-03-02']);
$object->log('schedule ' . $day['name'] . ' ' . $day['date'] . ' ' . $day['entries'][0]['title']);
$month = $ask(['type' => 'tv_calendar', 'year' => 2026, 'month' => 2]);
$object->log('calendar ' . $object->item_is_array($month['grid']['monthDays']) . ' ' . $month['grid']['setYear'] . ' ' . $month['grid']['setMonth'] . ' ' . $month['grid']['nextMonth']);
$month = $ask(['type' => 'tv_calendar', 'year' => '', 'month' => 'May']);
$current = $date->get_current_date();
$object->log('this month ' . ($month['grid']['setYear'] == $current['year']) . ' ' . ($month['grid']['setMonth'] == $current['month']));
