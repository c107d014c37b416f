#pragma once
// Wrappers that travel between operations but never stay stored in a member: return results, typed
// scalar wrappers and parameter entries. Resolution removes them (resolution.h). Variable references
// have their own header (variable_reference.h).

#include "values/interpretation_link.h"
#include "values/value.h"

namespace tovi::values {

// The value of a "return" statement; its arrival stops every statement walk on its way up.
class PHPReturnResult final : public Managed {
 public:
  // The text "[]" becomes a new empty list object; a return result given as value is unwrapped once.
  static Ref<PHPReturnResult> construct(const Value& value, Ref<InterpretationLink> interpretation = nullptr);

  const Value& get() const noexcept { return result; }
  void enumerateReferences(const ReferenceVisitor& visitor) const override;

  Value result;
  Ref<InterpretationLink> interpretation;  // carried along, never read
};

// A typed scalar wrapper: value readers accept it in place of its value.
class PHPScriptVariable final : public Managed {
 public:
  PHPScriptVariable(Value datatype, Value value) : datatype(std::move(datatype)), value(std::move(value)) {}
  const Value& get() const noexcept { return value; }
  void enumerateReferences(const ReferenceVisitor& visitor) const override;

  Value datatype;  // the type name reported for it
  Value value;
};

// A declared parameter with a default: the map {"identifier": name, "value": default}.
class ParameterEntry final : public Managed {
 public:
  ParameterEntry(Value identifier, Value value)
      : identifier(std::move(identifier)), value(std::move(value)) {}
  void enumerateReferences(const ReferenceVisitor& visitor) const override;

  Value identifier;
  Value value;
};

}  // namespace tovi::values
