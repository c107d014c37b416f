#pragma once
// "strings" (`PHPStrings`), a member of "object": the text functions of scripts. Texts are measured
// and indexed in UTF-16 code units; unless stated otherwise every argument gets the text conversion.
//
// Ranges that leave the text ("substr", "replace_range") are cut to the part inside the text (an
// empty text when nothing is left), and a log line says so. "trim" of a value that is not a text trims
// its text conversion (objects give the empty text) and logs it.

#include <string>
#include <string_view>

#include "values/script_function.h"

namespace tovi::library {

class PHPStrings final : public values::PHPScriptObject {
 public:
  // Empty containers, the context's interpretation, then the sixteen functions in order.
  void init(values::PHPScriptFunction& context);
};

// Text comparison as the "compare" built-in sees it: canonically equivalent texts are equal, others
// ordered by their decomposed UTF-16 code units. Returns <0, 0 or >0 like a three-way comparison.
int compareTexts(std::u16string_view a, std::u16string_view b);

}  // namespace tovi::library
