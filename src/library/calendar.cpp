/*
 * Lays out a month grid for the calendar view from ICU month facts taken in the fixed English
 * locale. getMonth gets the facts of the requested month and of the month before it, turns the
 * previous month's weekday name back into an index, and lets ToviMonth step to that month's last
 * weekday. It then fills seven-slot weeks with the previous month's trailing days, every day of
 * the month (marked currentMonth) and the next month's first days.
 */
#include "library/calendar.h"

#include <array>
#include <charconv>

#include "values/text.h"

namespace tovi::library {

using values::PlainData;

namespace {

constexpr std::array<std::u16string_view, 7> kWeekdays = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                                          u"Friday", u"Saturday", u"Sunday"};

// The numbers of a "yyyy-MM-dd" text, in order; missing ones are 0.
std::array<int, 3> dateNumbers(std::u16string_view text) {
  const std::string ascii = values::utf16ToUtf8(text);
  std::array<int, 3> numbers{};
  const char* at = ascii.data();
  const char* end = ascii.data() + ascii.size();
  for (int& number : numbers) {
    // A '-' is skipped only before the second and third numbers: "2024-05-01" gives {2024, 5, 1},
    // and "2024" leaves month and day 0.
    if (at < end && *at == '-' && &number != numbers.data()) ++at;
    auto [next, error] = std::from_chars(at, end, number);
    if (error != std::errc()) break;
    at = next;
  }
  return numbers;
}

PlainData dayEntry(int date, int slot) {
  PlainData entry = PlainData::object();
  entry["date"] = date;
  entry["day"] = slot;
  return entry;
}

}  // namespace

void ToviMonth::assignValues(std::u16string_view startDate, int days, int dayIndex) {
  const std::array<int, 3> numbers = dateNumbers(startDate);
  dateValue = DateValue{numbers[0], numbers[1], dayIndex};
  numberOfDays = days;
}

PlainData ToviMonth::getLastDate() const {
  // From the first day's weekday, one weekday further per day (Sunday wraps to Monday).
  int weekday = dateValue.day;
  // A 31-day month starting on Wednesday (2) takes 30 steps; 30 % 7 = 2, so it ends on Friday (4).
  for (int date = 1; date < numberOfDays; ++date) weekday = weekday == 6 ? 0 : weekday + 1;
  PlainData last = PlainData::object();
  last["year"] = dateValue.year;
  last["month"] = dateValue.month;
  last["date"] = numberOfDays;
  last["day"] = weekday;
  return last;
}

int ToviCalendar::dayNumericValue(std::u16string_view name) {
  for (std::size_t i = 0; i < kWeekdays.size(); ++i) {
    if (kWeekdays[i] == name) return static_cast<int>(i);
  }
  return 0;
}

std::u16string ToviCalendar::dayStringValue(int index) {
  return std::u16string(index >= 1 && index <= 6 ? kWeekdays[static_cast<std::size_t>(index)] : kWeekdays[0]);
}

PlainData ToviCalendar::getMonth(int year, int month, Moment now) {
  // The grid goes by weekday names, so its facts are taken in the fixed English locale: in the user's
  // language the names would not be recognised and every month would seem to start on a Monday.
  const MonthFacts facts = monthFacts(year, month, now, posixLocale());
  // Year and month come from the start date, so the -1, -1 case, whose start date is today, still
  // gives the current month.
  const std::array<int, 3> start = dateNumbers(facts.startDate);
  const int setYear = start[0];
  const int setMonth = start[1];

  int lastMonth = setMonth - 1;
  int lastMonthYear = setYear;
  if (lastMonth == 0) {
    lastMonth = 12;
    lastMonthYear = setYear - 1;
  }
  int nextMonth = setMonth + 1;
  int nextMonthYear = setYear;
  if (nextMonth == 13) {
    nextMonth = 1;
    nextMonthYear = setYear + 1;
  }

  const MonthFacts previousFacts = monthFacts(lastMonthYear, lastMonth, now, posixLocale());
  ToviMonth previous;
  previous.assignValues(previousFacts.startDate, previousFacts.numberOfDays,
                        dayNumericValue(previousFacts.day));
  const PlainData lastDate = previous.getLastDate();
  const int lastDay = lastDate["date"].get<int>();
  const int lastWeekday = lastDate["day"].get<int>();

  PlainData weeks = PlainData::array();
  PlainData week = PlainData::array();
  int slot = 0;
  auto closeFullWeek = [&] {
    if (slot != 7) return;
    weeks.push_back(std::move(week));
    week = PlainData::array();
    slot = 0;
  };

  // If the previous month ended on Wednesday the 30th (weekday 2), from is 28 and slots 0 to 2
  // take the 28th to the 30th. A previous month ending on Sunday gives a full week of its days.
  const int from = lastDay - lastWeekday;
  for (int date = from; date <= lastDay; ++date) week.push_back(dayEntry(date, slot++));
  closeFullWeek();
  for (int date = 1; date <= facts.numberOfDays; ++date) {
    PlainData entry = dayEntry(date, slot++);
    entry["currentMonth"] = 1;
    week.push_back(std::move(entry));
    closeFullWeek();
  }
  // When the month ended on a Sunday the slot was reset to 0, so a whole week of the next month
  // follows. nextDate ends one past the last day added, and that becomes the interval's "to".
  int nextDate = 1;
  while (slot <= 6) week.push_back(dayEntry(nextDate++, slot++));
  weeks.push_back(std::move(week));

  PlainData grid = PlainData::object();
  grid["interval"] = PlainData::object();
  grid["interval"]["from"] = from;
  grid["interval"]["to"] = nextDate;
  grid["monthDays"] = std::move(weeks);
  grid["setYear"] = setYear;
  grid["setMonth"] = setMonth;
  grid["lastMonth"] = lastMonth;
  grid["lastMonthYear"] = lastMonthYear;
  grid["nextMonth"] = nextMonth;
  grid["nextMonthYear"] = nextMonthYear;
  return grid;
}

}  // namespace tovi::library
