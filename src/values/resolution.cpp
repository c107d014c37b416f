/*
 * Reduces the wrapped forms that operations pass around (return results, references, value lists,
 * script variables) to plain values, and derives type names, text forms and literal objects from
 * values. The functions are independent of each other. Most start from a copy and peel off one
 * wrapper per step, so the order of the steps decides which nestings get opened.
 */
#include "values/resolution.h"

#include "values/operators.h"
#include "values/script_function.h"
#include "values/transient_values.h"
#include "values/value_list.h"
#include "values/variable_reference.h"

namespace tovi::values {

Value resolveValueReferenceVariableArray(const Value& value) {
  // Anything holdsReference rejects, and every text or object, is returned as it is, skipping the
  // four checks below.
  if (!value.holdsReference() || value.isText() || value.isObject()) return value;  // the common case
  // In this order: a return result is opened, a reference read, a value list evaluated.
  Value result = value;
  if (const PHPReturnResult* returned = result.asReturnResult()) result = returned->get();
  if (const PHPVariableReference* reference = result.asReference()) result = reference->get();
  // A list read from a reference is evaluated too, and a script variable produced by that
  // evaluation is opened last.
  if (result.isList()) result = resolveValueArray(result);
  if (const PHPScriptVariable* variable = result.asScriptVariable()) result = variable->get();
  return result;
}

Value resolveVariableReturn(const Value& value) {
  Value result = value;
  if (const PHPReturnResult* returned = result.asReturnResult()) result = returned->get();
  if (const PHPVariableReference* reference = result.asReference()) result = reference->get();
  return result;
}

Value parseInputVariable(const Value& value) {
  if (value.isNumber() || value.isText()) return value;
  Value result = resolveValueArray(value);
  while (const ValueList* list = result.asList()) {
    // An empty list at any depth yields nothing. Otherwise nested lists descend by their first
    // item, so [[x, y], z] ends at x.
    if (list->empty()) return Value();
    result = list->items.front();
  }
  return resolveValueReferenceVariableArray(result);
}

Value removeParanthesis(const Value& value) {
  return value.isList() ? Value() : value;
}

Value returnPropResult(const Value& value) {
  Value result = value;
  if (const ValueList* list = result.asList()) result = list->empty() ? Value() : list->items.back();
  if (const PHPVariableReference* reference = result.asReference()) result = reference->get();
  return result;
}

Value returnLastPropResult(const Value& list) {
  const ValueList* items = list.asList();
  return items && !items->empty() ? items->items.back() : Value();
}

Value returnResultDereference(const Value& value) {
  const ValueList* list = value.asList();
  if (!list || list->empty()) return value;
  // Example: [a] gives a, and [a, b, c] gives b.
  return list->size() == 1 ? list->items[0] : list->items[1];
}

Value returnResult(const Value& value) {
  const ValueList* list = value.asList();
  if (!list || list->empty()) return value;
  for (const Value& item : list->items) {
    // The first return result wins even when later items follow, e.g. [x, ret, y] gives ret.
    // Without one, [x, y] gives y.
    if (item.isReturnResult()) return item;
  }
  return list->items.back();
}

Value getTypeOf(const Value& value) {
  const Value* current = &value;
  // Nested lists are followed by their first item. An empty list stops the walk and is itself
  // classified.
  while (const ValueList* list = current->asList()) {
    if (list->empty()) break;
    current = &list->items.front();
  }
  switch (current->kind()) {
    case ValueKind::Nothing:
    case ValueKind::Undefined:
      return Value::text(u"undefined");
    case ValueKind::Function:
      return Value::text(u"function");
    case ValueKind::Object:
      return Value::text(current->asObject()->getIsArray() ? u"object" : u"array");
    case ValueKind::Null:
      return Value::text(u"NULL");
    case ValueKind::ScriptVariable:
      return current->asScriptVariable()->datatype;
    default:
      return Value::text(current->isBoolean() ? u"boolean" : u"number");
  }
}

bool isUndefined(const Value& value) {
  return value.isUndefinedOrNothing();
}

Value toString(const Value& value) {
  if (value.isText()) return value;
  if (value.isNumber()) return makeIntoString(value);
  if (value.isObject()) return Value::text(u"[object Object]");
  return Value();
}

Value convertLiteralText(const Value& value) {
  if (!value.isText()) return value;
  const std::u16string_view text = value.textView();
  // Only the three two-character literals are converted, so any other length returns early.
  if (text.size() != 2) return value;
  if (text == u"{}") return Value::object(newScriptObject());
  if (text == u"[]") return Value::object(newListObject());
  if (text == u"''") return Value::text(u"");
  return value;
}

}  // namespace tovi::values
