#pragma once
// `PHPVariableReference`: a variable or member named but not yet read or written. Assignment targets,
// loop variables and member accesses that must stay assignable travel as references.

#include "values/script_function.h"
#include "values/value.h"

namespace tovi::values {

class PHPVariableReference final : public Managed {
 public:
  PHPVariableReference(Value identifier, Ref<PHPScriptObject> context, bool isProperty,
                       bool defineInContext = false, bool ignoreSetContext = false)
      : identifier(std::move(identifier)),
        context(std::move(context)),
        isProperty(isProperty),
        defineInContext(defineInContext),
        ignoreSetContext(ignoreSetContext) {}

  static Value make(Value identifier, Ref<PHPScriptObject> context, bool isProperty,
                    bool defineInContext = false, bool ignoreSetContext = false) {
    return Value::reference(values::make<PHPVariableReference>(
        std::move(identifier), std::move(context), isProperty, defineInContext, ignoreSetContext));
  }

  // The referenced value; context is the access context of a member read (access flags).
  Value get(PHPScriptObject* accessContext = nullptr) const;
  // Writes the value; context is used only for members.
  void set(const Value& value, PHPScriptObject* accessContext = nullptr) const;

  void enumerateReferences(const ReferenceVisitor& visitor) const override;

  // Set at creation; the engine sets currentContext and ignoreSetContext before sharing the reference.
  Value identifier;                       // variable name, member name or list index
  Ref<PHPScriptObject> context;           // the context of a variable, the object of a member
  bool isProperty;                        // member or list element (true) or variable (false)
  bool defineInContext;                   // writing defines the variable in context itself
  bool ignoreSetContext;                  // "set_context" operands keep it as a reference
  Ref<PHPScriptFunction> currentContext;  // the function in which the expression that made it stands
};

}  // namespace tovi::values
