/*
 * Wraps ICU calendars and date formats for the date functions and the calendar grid. Each
 * computation builds a fresh calendar or format for its locale, checks ICU's status code, and
 * returns empty components, empty facts or no value on failure. Text crosses between UTF-16
 * strings and ICU strings through the two conversion helpers. Month and date arithmetic uses
 * lenient calendars, so out-of-range fields carry into the next larger field.
 */
#include "library/date_facts.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>

#include <memory>

namespace tovi::library {

namespace {

// A read-only alias of the text (no copy); the text must outlive it and every copy of it.
icu::UnicodeString toIcu(std::u16string_view text) {
  return icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size()));
}

std::u16string fromIcu(const icu::UnicodeString& text) {
  return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

std::unique_ptr<icu::Calendar> calendarFor(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
  // A null calendar makes every caller return its empty result.
  if (U_FAILURE(status)) return nullptr;
  return calendar;
}

}  // namespace

const icu::Locale& posixLocale() {
  // A function-local static, so the locale is built once, on first use.
  static const icu::Locale locale("en_US_POSIX");
  return locale;
}

Moment currentMoment() {
  return ucal_getNow();
}

DateComponents componentsOf(Moment moment, const icu::Locale& locale) {
  std::unique_ptr<icu::Calendar> calendar = calendarFor(locale);
  if (!calendar) return {};
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(moment, status);
  DateComponents components;
  components.year = calendar->get(UCAL_YEAR, status);
  // ICU counts months from 0, so January (0) is reported as 1.
  components.month = calendar->get(UCAL_MONTH, status) + 1;
  components.day = calendar->get(UCAL_DATE, status);
  return U_SUCCESS(status) ? components : DateComponents{};
}

Moment gregorianMidnight(int year, int month, int day) {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(status);
  calendar.clear();
  calendar.setLenient(true);
  // Months are set as an offset from January so that any count of months carries into the year.
  calendar.set(year, UCAL_JANUARY, 1);
  calendar.add(UCAL_MONTH, month - 1, status);
  // For example (2024, 14, 0): January 2024 plus 13 months is February 2025, and one day back from
  // the 1st gives 31 January 2025, at midnight in the default time zone.
  calendar.add(UCAL_DATE, day - 1, status);
  return calendar.getTime(status);
}

std::optional<std::u16string> formatMoment(Moment moment, std::u16string_view pattern,
                                           const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  // The format keeps its pattern: give it a copy, not an alias.
  const icu::UnicodeString patternCopy(pattern.data(), static_cast<int32_t>(pattern.size()));
  icu::SimpleDateFormat format(patternCopy, locale, status);
  if (U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString text;
  format.format(moment, text);
  return fromIcu(text);
}

std::optional<Moment> parseTimestamp(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString(u"yyyy-MM-dd HH:mm:ss Z"), posixLocale(), status);
  if (U_FAILURE(status)) return std::nullopt;
  format.setLenient(false);
  const icu::UnicodeString source = toIcu(text);
  icu::ParsePosition position(0);
  const UDate moment = format.parse(source, position);
  // The whole text must be consumed: "2024-05-01 20:15:00 +0200 x" stops before " x" and is
  // rejected.
  if (position.getErrorIndex() >= 0 || position.getIndex() != source.length()) return std::nullopt;
  return moment;
}

std::u16string shiftedDateText(Moment now, std::u16string_view pattern, int years, int months, int days) {
  if (pattern == u"default") pattern = u"yyyy-MM-dd";
  const DateComponents today = componentsOf(now);
  // Components are shifted before the date is built: on 2024-01-31 with months +1 this is (2024,
  // 2, 31), which carries to 2 March 2024.
  const Moment shifted = gregorianMidnight(today.year + years, today.month + months, today.day + days);
  std::optional<std::u16string> text = formatMoment(shifted, pattern);
  return text ? std::move(*text) : std::u16string(pattern);
}

MonthFacts monthFacts(int year, int month, Moment now, const icu::Locale& locale) {
  std::unique_ptr<icu::Calendar> calendar = calendarFor(locale);
  if (!calendar) return {};
  UErrorCode status = U_ZERO_ERROR;
  // Only both -1 take the current moment; any other pair is used as a year and month.
  if (year == -1 && month == -1) {
    calendar->setTime(now, status);
  } else {
    calendar->clear();
    calendar->setLenient(true);
    calendar->set(UCAL_EXTENDED_YEAR, year);
    calendar->set(UCAL_MONTH, UCAL_JANUARY);
    calendar->set(UCAL_DATE, 1);
    calendar->add(UCAL_MONTH, month - 1, status);
  }
  const Moment date = calendar->getTime(status);
  MonthFacts facts;
  // The length of the month from the calendar's own fields, for example 29 for February 2024.
  facts.numberOfDays = calendar->getActualMaximum(UCAL_DATE, status);
  // Any failure so far gives empty facts: no start date and 0 days.
  if (U_FAILURE(status)) return {};
  facts.startDate = formatMoment(date, u"yyyy-MM-dd", locale).value_or(u"");
  facts.day = formatMoment(date, u"EEEE", locale).value_or(u"");
  return facts;
}

}  // namespace tovi::library
