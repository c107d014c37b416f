/* Run after the 14 files: the clock turns seconds into time stamps and back (leap days, the turn of a
   century, the epoch), and its "now" is the last whole second that the date object counts as now.
expect:
1970-01-01 00:00:00 +0000 0
2000-02-29 23:59:59 +0000 951868799
2000-03-01 00:00:00 +0000 951868800
2024-02-29 12:34:56 +0000 1709210096
2026-12-31 23:59:59 +0000 1798761599
2100-03-01 00:00:00 +0000 4107542400
now agrees 1 1
local 14:30 2026-03-02 19800
*/
$clock = $television->clock;
foreach (['1970-01-01 00:00:00 +0000', '2000-02-29 23:59:59 +0000', '2000-03-01 00:00:00 +0000', '2024-02-29 12:34:56 +0000', '2026-12-31 23:59:59 +0000', '2100-03-01 00:00:00 +0000'] as $stamp) {
  $seconds = $clock->seconds_of($stamp);
  $object->log($clock->stamp_of($seconds) . ' ' . $seconds);
}
$now = $clock->now();
$day_before = $date->diff_from_now($clock->stamp_of($now - 86400));
$under_a_day = $date->diff_from_now($clock->stamp_of($now - 86398));
$object->log('now agrees ' . $day_before . ' ' . ($under_a_day == 0));
$moment = $clock->seconds_of('2026-03-02 09:00:00 +0000');
$object->log('local ' . $clock->local_time($moment, 19800) . ' ' . $clock->local_date($moment, 19800) . ' ' . $clock->local_offset());
