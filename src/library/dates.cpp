/*
 * Implements the script functions of the dates object on the date_facts helpers and the calendar
 * grid. Each function reads its arguments, unwrapping list values to their first item or
 * truncating numbers where a count is needed. It then makes one computation against the current
 * moment and returns a text, a number, or plain data made into objects of the calling
 * interpretation.
 */
#include "library/dates.h"

#include <cmath>

#include "interpreter/native_binding.h"
#include "library/calendar.h"
#include "library/date_facts.h"
#include "values/operators.h"
#include "values/resolution.h"
#include "values/text.h"

namespace tovi::library {

using values::PlainData;
using values::Value;

namespace {

// A list object stands for its first item, repeatedly, until the value is not a list.
Value firstOfLists(Value value) {
  for (int depth = 0; depth < 64; ++depth) {  // a list that holds itself ends the walk
    values::PHPScriptObject* object = value.asObject();
    if (!object || object->isFunction() || !object->getIsArray()) break;
    std::vector<Value> items = object->itemsSnapshot();
    value = items.empty() ? Value() : items.front();
  }
  return value;
}

int integerOf(const Value& value) {
  const double number = std::trunc(values::numberOf(value));
  if (std::isnan(number)) return 0;
  // Numbers are cut toward zero (2.9 gives 2, -2.9 gives -2); NaN gives 0 and infinities become
  // ±1e9.
  return static_cast<int>(std::clamp(number, -1e9, 1e9));  // far beyond any calendar, inside int
}

Value getCurrentDate(NativeCall& call) {
  const DateComponents today = componentsOf(currentMoment());
  PlainData result = PlainData::object();
  result["year"] = today.year;
  result["month"] = today.month;
  return call.makeIntoObjects(result);
}

Value getDate(NativeCall& call) {
  const std::u16string format = values::textOf(firstOfLists(call[0]));
  // Missing shifts count as 0; each given argument is unwrapped like the pattern.
  const int years = call.count() > 1 ? integerOf(firstOfLists(call[1])) : 0;
  const int months = call.count() > 2 ? integerOf(firstOfLists(call[2])) : 0;
  const int days = call.count() > 3 ? integerOf(firstOfLists(call[3])) : 0;
  return Value::text(shiftedDateText(currentMoment(), format, years, months, days));
}

Value diffFromNow(NativeCall& call) {
  const std::u16string dateText = call.text(0);
  const std::optional<Moment> date = parseTimestamp(dateText);
  std::optional<Moment> reference = currentMoment();
  if (call.count() > 1) reference = parseTimestamp(call.text(1));
  if (!date || !reference) {
    // When the date parsed, the failure was the reference, so its text is the one logged.
    call.log("diff_from_now: '" + values::utf16ToUtf8(date ? call.text(1) : dateText) +
             "' is not a date of the form 2024-05-01 20:15:00 +0200; the result is NULL");
    return Value::null();
  }
  const double seconds = (*reference - *date) / 1000.0;
  // Without a third argument the result is whole days cut toward zero: 36 hours gives 1 and -36
  // hours gives -1. With a third argument it is the seconds, fractions kept.
  if (call.count() < 3) return Value::integer(static_cast<std::int64_t>(std::trunc(seconds / 86400)));
  return Value::number(seconds);
}

Value monthDays(NativeCall& call) {
  // Arguments are not unwrapped from lists here; -1 and -1 ask for the current month.
  const MonthFacts facts = monthFacts(integerOf(call[0]), integerOf(call[1]), currentMoment());
  PlainData result = PlainData::object();
  result["start_date"] = values::utf16ToUtf8(facts.startDate);
  result["number_of_days"] = facts.numberOfDays;
  result["day"] = values::utf16ToUtf8(facts.day);
  return call.makeIntoObjects(result);
}

Value getMonth(NativeCall& call) {
  // Both are -1 when no year is given; when one is, the month is read from argument 1 as well.
  const bool yearGiven = call.has(0) && !call[0].isUndefinedOrNothing();
  const int year = yearGiven ? integerOf(values::resolveValueReferenceVariableArray(call[0])) : -1;
  const int month = yearGiven ? integerOf(values::resolveValueReferenceVariableArray(call[1])) : -1;
  return call.makeIntoObjects(ToviCalendar::getMonth(year, month));
}

constexpr NativeFunctionEntry kDateFunctions[] = {
    {u"get_current_date", &getCurrentDate}, {u"get_month", &getMonth},   {u"get_date", &getDate},
    {u"diff_from_now", &diffFromNow},       {u"month_days", &monthDays},
};

}  // namespace

void PHPDates::init(values::PHPScriptFunction& context) {
  initNativeObject(*this, context);
  registerNativeFunctions(*this, kDateFunctions);
}

}  // namespace tovi::library
