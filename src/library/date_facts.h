#pragma once
// Date computations behind "date" and the calendar grid, on ICU. "The user's calendar, locale and
// time zone" are the process's default ICU locale (from the environment) and default time zone (TZ
// is honoured). Every function takes the current moment as an argument, so that tests can fix it.

#include <unicode/locid.h>
#include <unicode/utypes.h>

#include <optional>
#include <string>
#include <string_view>

namespace tovi::library {

// Milliseconds since 1970 (ICU's UDate).
using Moment = UDate;

Moment currentMoment();

struct DateComponents {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

// Year, month and day of a moment in the calendar of the locale (the default one: the user's).
DateComponents componentsOf(Moment moment, const icu::Locale& locale = icu::Locale::getDefault());

// Midnight of the given day in the Gregorian calendar, carrying overflow in every component (month 13
// is January of the next year, day 0 the last day of the previous month).
Moment gregorianMidnight(int year, int month, int day);

// The moment formatted with a date pattern in the locale ("yyyy-MM-dd", "EEEE"); nothing when ICU
// rejects the pattern.
std::optional<std::u16string> formatMoment(Moment moment, std::u16string_view pattern,
                                           const icu::Locale& locale = icu::Locale::getDefault());

// A time stamp in the fixed form "2024-05-01 20:15:00 +0200"; nothing when the text is not one.
std::optional<Moment> parseTimestamp(std::u16string_view text);

// "get_date": today's year, month and day shifted separately, as a Gregorian date, formatted with the
// pattern ("default" means "yyyy-MM-dd"). A pattern ICU rejects is returned as it stands.
std::u16string shiftedDateText(Moment now, std::u16string_view pattern, int years, int months, int days);

// The facts "month_days" reports. Both -1 mean the current moment (start_date and day then describe
// today); otherwise day 1 of the month in the locale's calendar.
struct MonthFacts {
  std::u16string startDate;  // "yyyy-MM-dd"
  int numberOfDays = 0;
  std::u16string day;  // full weekday name ("EEEE") in the locale's language
};
MonthFacts monthFacts(int year, int month, Moment now, const icu::Locale& locale = icu::Locale::getDefault());

// The locale of fixed formats: Gregorian calendar, ASCII digits, English names.
const icu::Locale& posixLocale();

}  // namespace tovi::library
