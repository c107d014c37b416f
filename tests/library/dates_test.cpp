// Dates at fixed moments: overflow of shifted components, time stamps with offsets, month facts in
// the user's language, and the calendar grid for every month of a decade.
#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include "library/calendar.h"
#include "library/date_facts.h"
#include "values/text.h"

namespace tovi::library {
namespace {

std::string utf8(const std::u16string& text) {
  return values::utf16ToUtf8(text);
}

// Noon of a day in the default time zone, so that no time-zone offset moves it to another day.
Moment noon(int year, int month, int day) {
  return gregorianMidnight(year, month, day) + 12 * 3600 * 1000.0;
}

class Dates : public ::testing::Test {
 protected:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    saved_ = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_, status);
  }
  icu::Locale saved_;
};

TEST_F(Dates, ShiftedComponentsCarryOverflow) {
  struct Case {
    Moment today;
    const char16_t* pattern;
    int years, months, days;
    const char* expected;
  };
  const Case cases[] = {
      {noon(2024, 3, 1), u"default", 0, 0, -1, "2024-02-29"},  // day 0: the last day of February
      {noon(2023, 3, 1), u"default", 0, 0, -1, "2023-02-28"},
      {noon(2024, 5, 15), u"default", 0, 1, 0, "2024-06-15"},   // the same day next month
      {noon(2023, 12, 15), u"default", 0, 1, 0, "2024-01-15"},  // month 13
      {noon(2023, 1, 31), u"default", 0, 1, 0, "2023-03-03"},   // February 31
      {noon(2024, 2, 29), u"yyyy-MM-dd", 1, 0, 0, "2025-03-01"},
      {noon(2024, 1, 10), u"default", 0, -1, 0, "2023-12-10"},
      {noon(2024, 1, 10), u"default", 0, 0, 0, "2024-01-10"},
      {noon(2024, 1, 10), u"dd.MM.yyyy EEEE", 0, 0, 0, "10.01.2024 Wednesday"},
  };
  for (const Case& c : cases) {
    const std::string text = utf8(shiftedDateText(c.today, c.pattern, c.years, c.months, c.days));
    EXPECT_EQ(text, c.expected) << utf8(c.pattern) << " " << c.months << " " << c.days;
  }
  // Patterns are used as they stand: quoted text is literal, letters without a meaning give nothing.
  EXPECT_EQ(utf8(shiftedDateText(noon(2024, 1, 10), u"'week' yyyy-MM-dd 'unterminated", 0, 0, 0)),
            "week 2024-01-10 unterminated");
  EXPECT_EQ(utf8(shiftedDateText(noon(2024, 1, 10), u"{yyyy}", 0, 0, 0)), "{2024}");
}

TEST_F(Dates, TimeStampsCarryTheirOffset) {
  const auto a = parseTimestamp(u"2024-05-01 20:15:00 +0200");
  const auto b = parseTimestamp(u"2024-05-01 18:15:00 +0000");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  const auto later = parseTimestamp(u"2024-05-03 08:15:00 +0200");
  ASSERT_TRUE(later);
  EXPECT_EQ((*later - *a) / 1000, 129600);
  for (const char16_t* bad : {u"", u"2024-05-01", u"2024-05-01 20:15:00", u"yesterday",
                              u"2024-05-01 20:15:00 +0200x", u"2024-13-01 20:15:00 +0200"}) {
    EXPECT_FALSE(parseTimestamp(bad)) << utf8(bad);
  }
}

TEST_F(Dates, MonthFactsInTheUsersLanguage) {
  const MonthFacts february = monthFacts(2024, 2, noon(2024, 7, 9));
  EXPECT_EQ(utf8(february.startDate), "2024-02-01");
  EXPECT_EQ(february.numberOfDays, 29);
  EXPECT_EQ(utf8(february.day), "Thursday");
  EXPECT_EQ(monthFacts(2023, 2, 0).numberOfDays, 28);
  EXPECT_EQ(monthFacts(2023, 14, 0).numberOfDays, 29);  // month 14 of 2023 is February 2024
  // Both -1: today, not the first of the month.
  const MonthFacts now = monthFacts(-1, -1, noon(2024, 7, 9));
  EXPECT_EQ(utf8(now.startDate), "2024-07-09");
  EXPECT_EQ(now.numberOfDays, 31);
  EXPECT_EQ(utf8(now.day), "Tuesday");
  EXPECT_EQ(utf8(monthFacts(2024, 2, 0, icu::Locale("de_DE")).day), "Donnerstag");
}

TEST_F(Dates, WeekdayNamesAndIndexes) {
  const char16_t* names[] = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                             u"Friday", u"Saturday", u"Sunday"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(ToviCalendar::dayNumericValue(names[i]), i);
    EXPECT_EQ(ToviCalendar::dayStringValue(i), names[i]);
  }
  EXPECT_EQ(ToviCalendar::dayNumericValue(u"Montag"), 0);
  EXPECT_EQ(ToviCalendar::dayStringValue(7), u"Monday");
  EXPECT_EQ(ToviCalendar::dayStringValue(-1), u"Monday");
  ToviMonth june;
  june.assignValues(u"2024-06-01", 30, ToviCalendar::dayNumericValue(u"Saturday"));
  EXPECT_EQ(values::writeCompactJson(june.getLastDate()), R"({"year":2024,"month":6,"date":30,"day":6})");
}

// Weekday index (Monday 0) of a day, from ICU directly.
int weekdayOf(int year, int month, int day) {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(status);
  calendar.setTime(noon(year, month, day), status);
  return (calendar.get(UCAL_DAY_OF_WEEK, status) + 5) % 7;
}

void expectGrid(int year, int month, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(locale, status);
  const values::PlainData grid = ToviCalendar::getMonth(year, month, noon(2024, 7, 9));
  SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month));
  EXPECT_EQ(grid["setYear"], year);
  EXPECT_EQ(grid["setMonth"], month);
  const int days = monthFacts(year, month, 0).numberOfDays;
  int expectedDay = 1;
  bool first = true;
  for (const values::PlainData& week : grid["monthDays"]) {
    ASSERT_EQ(week.size(), 7u);
    for (std::size_t slot = 0; slot < 7; ++slot) {
      const values::PlainData& entry = week[slot];
      EXPECT_EQ(entry["day"], slot);
      if (!entry.contains("currentMonth")) continue;
      EXPECT_EQ(entry["date"], expectedDay);
      if (first) {
        EXPECT_EQ(weekdayOf(year, month, expectedDay), static_cast<int>(slot));
      }
      first = false;
      ++expectedDay;
    }
  }
  EXPECT_EQ(expectedDay, days + 1);
}

TEST_F(Dates, GridWeeksRunMondayToSundayForEveryMonth) {
  for (int year = 2020; year <= 2030; ++year) {
    for (int month = 1; month <= 12; ++month) expectGrid(year, month, icu::Locale("en_US"));
  }
}

TEST_F(Dates, GridDoesNotDependOnTheUsersLanguage) {
  // The weekday names of month facts are German here; the grid must still start each month on its day.
  for (int month = 1; month <= 12; ++month) expectGrid(2024, month, icu::Locale("de_DE"));
}

TEST_F(Dates, GridEdges) {
  // April 2024 starts on a Monday: a full first week of March's last seven days.
  const values::PlainData april = ToviCalendar::getMonth(2024, 4, 0);
  EXPECT_EQ(values::writeCompactJson(april["monthDays"][0]),
            R"([{"date":25,"day":0},{"date":26,"day":1},{"date":27,"day":2},{"date":28,"day":3},)"
            R"({"date":29,"day":4},{"date":30,"day":5},{"date":31,"day":6}])");
  // March 2024 ends on a Sunday: a full last week of April's first seven days.
  const values::PlainData march = ToviCalendar::getMonth(2024, 3, 0);
  EXPECT_EQ(march["interval"]["to"], 8);
  EXPECT_EQ(march["monthDays"].back()[6]["date"], 7);
  const values::PlainData december = ToviCalendar::getMonth(2023, 12, 0);
  EXPECT_EQ(december["nextMonth"], 1);
  EXPECT_EQ(december["nextMonthYear"], 2024);
  EXPECT_EQ(december["lastMonth"], 11);
  const values::PlainData january = ToviCalendar::getMonth(2024, 1, 0);
  EXPECT_EQ(january["lastMonth"], 12);
  EXPECT_EQ(january["lastMonthYear"], 2023);
  const values::PlainData current = ToviCalendar::getMonth(-1, -1, noon(2024, 7, 9));
  EXPECT_EQ(current["setYear"], 2024);
  EXPECT_EQ(current["setMonth"], 7);
}

}  // namespace
}  // namespace tovi::library
