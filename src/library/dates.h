#pragma once
// "date" (`PHPDates`): the current year and month, a formatted date shifted from today, the time
// between two dates, the facts of one month and the month grid of the calendar view, in the user's
// calendar, locale and time zone (date_facts.h).
//
// "diff_from_now" with a date text that is not of the form "2024-05-01 20:15:00 +0200" returns the
// null marker (type name "NULL", unlike any number) and logs it.

#include "values/script_function.h"

namespace tovi::library {

class PHPDates final : public values::PHPScriptObject {
 public:
  // Empty containers, the context's interpretation, then the five functions in order.
  void init(values::PHPScriptFunction& context);
};

}  // namespace tovi::library
