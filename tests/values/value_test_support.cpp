/*
 * Renders a Value as a readable string for test expectations. Simple kinds become their names,
 * numbers and texts go through textOf and UTF-8 conversion, and lists recurse into each item
 * inside brackets.
 */
#include "value_test_support.h"

#include "values/operators.h"

namespace tovi::values::testing {

std::string describe(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Nothing:
      return "nothing";
    case ValueKind::Undefined:
      return "undefined";
    case ValueKind::Null:
      return "null";
    case ValueKind::Number:
    case ValueKind::Text:
      return utf16ToUtf8(textOf(value));
    case ValueKind::Object:
      return "object";
    case ValueKind::Function:
      return "function";
    case ValueKind::List: {
      std::string out = "[";
      for (std::size_t i = 0; i < value.asList()->size(); ++i) {
        // Separators go before every item except the first, so an empty list yields "[]".
        if (i) out += ", ";
        out += describe(value.asList()->items[i]);
      }
      return out + "]";
    }
    // Any kind not handled above is described as "other".
    default:
      return "other";
  }
}

}  // namespace tovi::values::testing
