/*
 * Turns values into text for the "log" built-in and for diagnostics. logLine first strips engine
 * wrappers (lists, return results, script variables) and then formats by kind. describeValue names
 * wrappers as they are and describes what they hold recursively, such as a return result's value
 * or a reference's identifier.
 */
#include "interpreter/value_description.h"

#include "values/json_conversion.h"
#include "values/script_object.h"
#include "values/text.h"
#include "values/transient_values.h"
#include "values/value_list.h"
#include "values/variable_reference.h"

namespace tovi::interpreter {

using values::Value;
using values::ValueKind;

namespace {

Value opened(Value value) {
  // Loops until no wrapper applies, so nesting unwraps fully: a list whose first item is a return
  // result holding a variable ends at the variable's value.
  for (;;) {
    if (value.isList()) {
      value = value.asList()->at(0);
    } else if (value.isReturnResult()) {
      value = value.asReturnResult()->get();
    } else if (value.isScriptVariable()) {
      value = value.asScriptVariable()->get();
    } else {
      return value;
    }
  }
}

}  // namespace

std::string logLine(const Value& original) {
  const Value value = opened(original);
  switch (value.kind()) {
    case ValueKind::Text:
      return value.toUtf8();
    case ValueKind::Number:
      return values::utf16ToUtf8(values::numberToText(value.numberValue()));
    case ValueKind::Null:
      return "NULL";
    case ValueKind::Function:
      return "function";
    case ValueKind::Object:
      return values::interpretationToJSONString(value);
    case ValueKind::Reference:
      // The reference's value goes through logLine again, so it is unwrapped and formatted like
      // any other value.
      return logLine(value.asReference()->get(nullptr));
    // Kinds not named above print as undefined; lists and return results never get here because
    // they were opened.
    default:
      return "undefined";
  }
}

std::string describeValue(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Nothing:
      return "nothing";
    case ValueKind::Undefined:
      return "undefined";
    case ValueKind::Null:
      return "NULL";
    case ValueKind::Number:
      return "the number " + values::utf16ToUtf8(values::numberToText(value.numberValue()));
    case ValueKind::Text: {
      std::string text = value.toUtf8();
      // The limit counts UTF-8 bytes: a 50-byte text keeps its first 40 bytes followed by "...".
      if (text.size() > 40) text = text.substr(0, 40) + "...";
      return "the text '" + text + "'";
    }
    case ValueKind::Object:
      return value.asObject()->getIsArray() ? "a list object" : "a map object";
    case ValueKind::Function:
      return "a function";
    case ValueKind::List:
      return "an engine list of " + std::to_string(value.asList()->size()) + " values";
    case ValueKind::Reference: {
      const values::PHPVariableReference& reference = *value.asReference();
      // The variable $count, or the member name; an identifier that is not text is described
      // recursively instead.
      return std::string(reference.isProperty ? "the member " : "the variable $") +
             (reference.identifier.isText() ? reference.identifier.toUtf8()
                                            : describeValue(reference.identifier));
    }
    case ValueKind::ReturnResult:
      return "a return result holding " + describeValue(value.asReturnResult()->get());
    default:
      return "an engine value";
  }
}

}  // namespace tovi::interpreter
