#include "values/variable_reference.h"

#include "values/script_function.h"

namespace tovi::values {

Value PHPVariableReference::get(PHPScriptObject* accessContext) const {
  if (!context) return Value();
  if (isProperty) {
    // The element at an index of a list object, else a member read with access control.
    if (context->getIsArray()) return context->PHPScriptObject::getVariableValue(identifier);
    return context->getDictionaryValue(identifier, {}, accessContext);
  }
  // A variable named while a plain object was the context lives in the function around the expression.
  if (!context->isFunction()) {
    if (currentContext) return currentContext->getVariableValue(identifier);
    if (Ref<PHPScriptFunction> parent = context->parentContext()) return parent->getVariableValue(identifier);
  }
  return context->getVariableValue(identifier);
}

void PHPVariableReference::set(const Value& value, PHPScriptObject* accessContext) const {
  if (!context) return;
  if (isProperty) {
    context->setDictionaryValue(identifier, value, accessContext);
    return;
  }
  if (!context->isFunction()) {
    if (Ref<PHPScriptFunction> parent = context->parentContext()) {
      parent->setVariableValue(identifier, value);
      return;
    }
  }
  context->setVariableValue(identifier, value, {.defineInContext = defineInContext});
}

void PHPVariableReference::enumerateReferences(const ReferenceVisitor& visitor) const {
  if (const Managed* managed = identifier.asManaged()) visitor(*managed);
  visitReference(visitor, context);
  visitReference(visitor, currentContext);
}

}  // namespace tovi::values
