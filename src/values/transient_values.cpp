/*
 * Builds return results and reports the values held by return results, script variables and
 * parameter entries to the memory visitor.
 */
#include "values/transient_values.h"

#include "values/resolution.h"

namespace tovi::values {

Ref<PHPReturnResult> PHPReturnResult::construct(const Value& value, Ref<InterpretationLink> interpretation) {
  auto result = make<PHPReturnResult>();
  result->interpretation = std::move(interpretation);
  // The text "[]" is stored as the result of convertLiteralText rather than as text.
  if (value.isTextEqualTo(u"[]")) {
    result->result = convertLiteralText(value);
  } else if (const PHPReturnResult* inner = value.asReturnResult()) {
    result->result = inner->result;
  } else {
    result->result = value;
  }
  return result;
}

void PHPReturnResult::enumerateReferences(const ReferenceVisitor& visitor) const {
  if (const Managed* managed = result.asManaged()) visitor(*managed);
  visitReference(visitor, interpretation);
}

void PHPScriptVariable::enumerateReferences(const ReferenceVisitor& visitor) const {
  if (const Managed* managed = datatype.asManaged()) visitor(*managed);
  if (const Managed* managed = value.asManaged()) visitor(*managed);
}

void ParameterEntry::enumerateReferences(const ReferenceVisitor& visitor) const {
  if (const Managed* managed = identifier.asManaged()) visitor(*managed);
  if (const Managed* managed = value.asManaged()) visitor(*managed);
}

}  // namespace tovi::values
