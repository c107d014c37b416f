/* "date": shifted dates carry overflow, differences in whole days or seconds, month facts and the month
grid of the calendar view. Checks against today are written so that they hold on any day.
expect:
1
1
1
1
1
1
1
1
1
129600
-1
7200
1
NULL
{"start_date":"2024-02-01","number_of_days":29,"day":"Thursday"}
{"start_date":"2023-02-01","number_of_days":28,"day":"Wednesday"}
[{"date":25,"day":0},{"date":26,"day":1},{"date":27,"day":2},{"date":28,"day":3},{"date":29,"day":4},{"date":30,"day":5},{"date":31,"day":6}]
{"date":1,"day":0,"currentMonth":1}
{"from":25,"to":6}
6
[{"date":26,"day":0},{"date":27,"day":1},{"date":28,"day":2},{"date":29,"day":3},{"date":1,"day":4,"currentMonth":1},{"date":2,"day":5,"currentMonth":1},{"date":3,"day":6,"currentMonth":1}]
[{"date":1,"day":0},{"date":2,"day":1},{"date":3,"day":2},{"date":4,"day":3},{"date":5,"day":4},{"date":6,"day":5},{"date":7,"day":6}]
{"from":26,"to":8}
2023-12 last 2023-11 next 2024-1
2023-12 next 2024-2
1
*/
$object->log($date->get_date('default') == $date->get_date('yyyy-MM-dd'));
$today = $date->month_days(0 - 1, 0 - 1);
$object->log($date->get_date('yyyy-MM-dd') == $today['start_date']);
$current = $date->get_current_date();
$object->log($current['year'] == $object->to_number($date->get_date('yyyy')));
$object->log($current['month'] == $object->to_number($date->get_date('M')));
$m = $object->to_number($date->get_date('M'));
$y = $object->to_number($date->get_date('yyyy'));
$object->log($date->get_date('yyyy-MM', 0, 13 - $m) == ($y + 1) . '-01');
$object->log($date->get_date('yyyy-MM', 1, 12 - $m) == ($y + 1) . '-12');
$d = $object->to_number($date->get_date('d'));
$lastDay = $date->get_date('d', 0, 0, 0 - $d);
$previous = $date->month_days($date->get_date('yyyy', 0, 0, 0 - $d), $date->get_date('M', 0, 0, 0 - $d));
$object->log($lastDay == $previous['number_of_days']);
$object->log($date->get_date('d', [0], [[0]], [1 - $d]));
$object->log($date->diff_from_now('2024-05-01 20:15:00 +0200', '2024-05-03 08:15:00 +0200'));
$object->log($date->diff_from_now('2024-05-01 20:15:00 +0200', '2024-05-03 08:15:00 +0200', 1));
$object->log($date->diff_from_now('2024-05-03 08:15:00 +0200', '2024-05-01 20:15:00 +0200'));
$object->log($date->diff_from_now('2024-05-01 20:15:00 +0200', '2024-05-01 20:15:00 +0000', 1));
$object->log($date->diff_from_now($date->get_date('yyyy-MM-dd HH:mm:ss Z', 0, 0, 0 - 1)));
$object->log($object->typeof($date->diff_from_now('yesterday')));  /* diagnostic: diff_from_now: 'yesterday' is not a date */
$object->log($date->month_days(2024, 2));
$object->log($date->month_days(2023, 2));
$april = $date->get_month(2024, 4);
$object->log($april['monthDays'][0]);
$object->log($april['monthDays'][1][0]);
$object->log($april['interval']);
$object->log($april['monthDays']->length);
$march = $date->get_month(2024, 3);
$object->log($march['monthDays'][0]);
$object->log($march['monthDays'][5]);
$object->log($march['interval']);
$december = $date->get_month(2023, 12);
$object->log($december['setYear'] . '-' . $december['setMonth'] . ' last ' . $december['lastMonthYear'] . '-' . $december['lastMonth'] . ' next ' . $december['nextMonthYear'] . '-' . $december['nextMonth']);
$january = $date->get_month(2024, 1);
$object->log($january['lastMonthYear'] . '-' . $january['lastMonth'] . ' next ' . $january['nextMonthYear'] . '-' . $january['nextMonth']);
$now = $date->get_month();
$object->log($now['setYear'] == $current['year'] && $now['setMonth'] == $current['month']);
