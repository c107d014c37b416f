#pragma once
// The month grid of the calendar view: `ToviCalendar` lays out a month as weeks running Monday to
// Sunday, filled in front with the previous month's last days and behind with the next month's first
// days; `ToviMonth` holds the facts of one month. Weekday indexes run Monday = 0 ... Sunday = 6.

#include <string>
#include <string_view>

#include "library/date_facts.h"
#include "values/json_conversion.h"

namespace tovi::library {

class ToviMonth {
 public:
  struct DateValue {
    int year = 0;
    int month = 0;
    int day = 0;  // weekday index of the month's first day
  };

  // startDate is "yyyy-MM-dd" (the month's first day), dayIndex the weekday index of that day.
  void assignValues(std::u16string_view startDate, int numberOfDays, int dayIndex);
  // {"year", "month", "date": the last day number, "day": the weekday index of the last day}.
  values::PlainData getLastDate() const;

  DateValue dateValue;
  int numberOfDays = 0;
};

class ToviCalendar {
 public:
  // The grid of the month (both -1: the current month), as plain data: {"interval": {"from", "to"},
  // "monthDays": [[{"date", "day"[, "currentMonth": 1]}, ...], ...], "setYear", "setMonth",
  // "lastMonth", "lastMonthYear", "nextMonth", "nextMonthYear"}.
  static values::PlainData getMonth(int year, int month, Moment now = currentMoment());
  // "Monday" ... "Sunday" give 0 ... 6, any other text 0.
  static int dayNumericValue(std::u16string_view name);
  // 1 ... 6 give "Tuesday" ... "Sunday", anything else "Monday".
  static std::u16string dayStringValue(int index);
};

}  // namespace tovi::library
