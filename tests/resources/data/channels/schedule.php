/* Run after the 14 files with three catalogue items of 30, 60 and 15 minutes (a cycle of 105): a
   channel of them that starts at 22:00 UTC on 1 March. What is on, and where, follows from the clock:
   before the start nothing, at the turn from one item to the next, past the end of the list (it starts
   again), and across midnight; a day's schedule begins with the item running at midnight and ends with
   the one running when the day ends; in a zone where the day begins before the channel, with its start.
   Durations with fractions of a second add up exactly.
expect:
-10 off air
0 A 0 B
1799 A 1799 B
1800 B 0 C
6299 C 899 A
6300 A 0 B
6400 A 100 B
95000 A 500 B
day 2026-03-02 41 entries
A 23:45 00:15 2026-03-01
B 00:15 01:15 2026-03-02
C 01:15 01:30 2026-03-02
A 01:30 02:00 2026-03-02
last B 23:00 00:00 2026-03-02
kolkata A 03:30 04:00 2026-03-02
tune A 900
fractions 121 P 0.25 Q
fractions 211 P 90.25 Q
*/
$cinema_db = $data->fetch('cinema');
$cinema_db->execute('DELETE FROM items');
$ids = [];
foreach (['A' => 1800, 'B' => 3600, 'C' => 900] as $title => $length) {
  $cinema_db->execute('INSERT INTO items (path, title, duration) VALUES (?, ?, ?)', ['/films/' . $title . '.mkv', $title, $length]);
  $ids[] = $cinema_db->last_insert_id();
}
$clock = $television->clock;
$start = $clock->seconds_of('2026-03-01 22:00:00 +0000');
$channel = $television->create('Evening', $ids, '', $start);
$items = $television->items_of($channel);
foreach ([(-10), 0, 1799, 1800, 6299, 6300, 6400, 95000] as $offset) {
  $on = $television->on_air($channel, $items, $start + $offset);
  if ($object->item_is_object($on)) {
    $pair = $television->following($items, $on, $on['ends_at'] + 1, 2);
    $object->log($offset . ' ' . $on['item']['title'] . ' ' . $on['position'] . ' ' . $pair[1]['item']['title']);
  } else {
    $object->log($offset . ' off air');
  }
}
$day = $television->day_schedule($channel['id'], '2026-03-02', 0);
$object->log('day ' . $day['date'] . ' ' . $day['entries']->length . ' entries');
for ($i = 0; $i < 4; $i++) {
  $entry = $day['entries'][$i];
  $object->log($entry['title'] . ' ' . $entry['start'] . ' ' . $entry['end'] . ' ' . $entry['day']);
}
$entry = $day['entries'][$day['entries']->length - 1];
$object->log('last ' . $entry['title'] . ' ' . $entry['start'] . ' ' . $entry['end'] . ' ' . $entry['day']);
$kolkata = $television->day_schedule($channel['id'], '2026-03-02', 19800);
$entry = $kolkata['entries'][0];
$object->log('kolkata ' . $entry['title'] . ' ' . $entry['start'] . ' ' . $entry['end'] . ' ' . $entry['day']);
$tuned = $television->tune($channel['id'], $start + 7200);
$object->log('tune ' . $tuned['title'] . ' ' . $tuned['position']);
$fractions = [];
foreach (['P' => (181 / 2), 'Q' => (121 / 4)] as $title => $length) {
  $cinema_db->execute('INSERT INTO items (path, title, duration) VALUES (?, ?, ?)', ['/films/' . $title . '.mkv', $title, '' . $length]);
  $fractions[] = $cinema_db->last_insert_id();
}
$short = $television->create('Shorts', $fractions, '', $start);
$short_items = $television->items_of($short);
foreach ([121, 211] as $offset) {
  $on = $television->on_air($short, $short_items, $start + $offset);
  $pair = $television->following($short_items, $on, $on['ends_at'] + 1, 2);
  $object->log('fractions ' . $offset . ' ' . $on['item']['title'] . ' ' . $on['position'] . ' ' . $pair[1]['item']['title']);
}
