#include "interpreter/control.h"

#include "values/script_object.h"
#include "values/text.h"

namespace tovi::interpreter {

using values::Value;

void Control::run(PHPInterpretation&, const Value&, Continuation callback) {
  callback(Value::integer(0));
}

bool conditionIsTrue(const Value& value) {
  switch (value.kind()) {
    case values::ValueKind::Number:
      return value.numberValue() != 0;
    case values::ValueKind::Text: {
      std::u16string_view text = value.textView();
      std::size_t i = 0;
      while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' ||
                                 text[i] == u'\r' || text[i] == u'\f' || text[i] == u'\v')) {
        ++i;
      }
      if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
      while (i < text.size() && text[i] == u'0') ++i;
      if (i == text.size()) return false;
      const char16_t c = text[i];
      return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    case values::ValueKind::Object:
    case values::ValueKind::Function:
      // An object or a function as a condition: it is there, so the condition holds.
      return true;
    default:
      // Nothing, undefined, the null marker and engine values.
      return false;
  }
}

}  // namespace tovi::interpreter
