#pragma once
// The binding convention every native object follows, for the library and for host, layout and media
// code alike. A native object is a `PHPScriptObject` subclass; each script-visible function is a fresh
// `PHPScriptFunction` stored in it with the raw two-argument setter (a member outside key order), whose
// prototype is the object and whose closure "main" runs the native body. Scripts call it like any method; the
// body runs in a task of the interpretation queue with the resolved argument list, and what it returns
// reaches the caller's continuation (nothing gives the caller no value).
//
// One table per native object lists its functions in registration order:
//
//   constexpr NativeFunctionEntry kFunctions[] = {
//       {u"strlen", &strlen},   // Value strlen(NativeCall& call)
//       ...
//   };
//   initNativeObject(*object, context);
//   registerNativeFunctions(*object, kFunctions);

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "values/json_conversion.h"
#include "values/script_function.h"
#include "values/value.h"
#include "values/value_list.h"

namespace tovi::interpreter {

class PHPInterpretation;

// One call of a native function: its arguments, the function itself and what the body may need
// around it (its native object, the interpretation, the log).
class NativeCall {
 public:
  NativeCall(const values::ValueList& parameterValues, values::PHPScriptFunction& function,
             const values::WeakRef<values::PHPScriptObject>& owner);

  // ---- Arguments (already resolved by the call; absent ones are missing) ----

  std::size_t count() const noexcept { return arguments_ ? arguments_->size() : 0; }
  bool has(std::size_t index) const noexcept { return index < count(); }
  // Argument index, or nothing when absent.
  const values::Value& operator[](std::size_t index) const noexcept;
  // Conversions of argument index (an absent argument converts like no value).
  std::u16string text(std::size_t index) const;
  double number(std::size_t index) const;
  // The number conversion truncated toward zero, saturated to the 32-bit range (NaN gives 0).
  std::int32_t int32(std::size_t index) const;
  bool truth(std::size_t index) const;
  // The argument as a script object (functions included), or null.
  values::PHPScriptObject* object(std::size_t index) const noexcept;
  values::PHPScriptFunction* function(std::size_t index) const noexcept;

  // ---- Surroundings ----

  values::PHPScriptFunction& nativeFunction() const noexcept { return function_; }
  // The native object the function was registered on, while it lives.
  values::Ref<values::PHPScriptObject> owner() const { return owner_.lock(); }
  template <typename T>
  values::Ref<T> ownerAs() const {
    values::Ref<values::PHPScriptObject> object = owner();
    return values::Ref<T>(dynamic_cast<T*>(object.get()));
  }
  // The interpretation the function belongs to (null for a released function).
  PHPInterpretation* interpretation() const noexcept { return interpretation_; }
  values::InterpretationLink* interpretationLink() const noexcept { return link_.get(); }

  // Plain data back into script values of this interpretation.
  values::Value makeIntoObjects(const values::PlainData& data) const;
  // A new list object of this interpretation holding the items, as makeIntoObjects makes lists.
  values::Value newList(std::vector<values::Value> items) const;
  // A diagnostic line in the system log (a debugging aid, no behaviour), after "file:line:column: "
  // of the script call when a script made it.
  void log(std::string_view line) const;

 private:
  const values::ValueList* arguments_ = nullptr;
  values::PHPScriptFunction& function_;
  const values::WeakRef<values::PHPScriptObject>& owner_;
  values::Ref<values::InterpretationLink> link_;  // held for the call
  PHPInterpretation* interpretation_ = nullptr;
};

using NativeBody = values::Value (*)(NativeCall& call);

struct NativeFunctionEntry {
  std::u16string_view name;
  NativeBody body;
};

// Prepares a native object: empty containers, the interpretation of the context (the global context
// or the owning context) and the context as its parent context.
void initNativeObject(values::PHPScriptObject& object, values::PHPScriptFunction& context);

// Registers each entry in order: a fresh function (initArrays), stored with the raw setter under its
// name, prototype = object, closure "main" = the body.
void registerNativeFunctions(values::PHPScriptObject& object, std::span<const NativeFunctionEntry> entries);

// Stores a member native object (such as "strings" in "object") the way functions are stored.
void registerNativeMember(values::PHPScriptObject& object, std::u16string_view name,
                          values::Ref<values::PHPScriptObject> member);

// A number truncated toward zero and saturated to the 32-bit range (NaN gives 0), as built-ins that work
// in 32-bit integers read their arguments.
std::int32_t saturatedInt32(double value);

// The text "NULL", the "no result" value of many built-ins.
values::Value nullText();

// The primitive beneath the tables: a fresh function stored as a raw member of owner, prototype =
// owner, closure "main" = callback (which receives (values, function), values[0] being the argument
// list). For bodies that hold state of their own, such as test probes.
values::Ref<values::PHPScriptFunction> defineNativeFunction(values::PHPScriptObject& owner,
                                                            std::u16string_view name,
                                                            values::NativeCallback callback);

// The interpreter's own "object" when the interpretation is given none: "log" (one line of output per
// call), "instance_of", "typeof" and "isset".
values::Ref<values::PHPScriptObject> makeMinimalCoreObject(PHPInterpretation& interpretation);

}  // namespace tovi::interpreter

// The library's native objects name the binding unqualified.
namespace tovi::library {
using interpreter::initNativeObject;
using interpreter::NativeBody;
using interpreter::NativeCall;
using interpreter::NativeFunctionEntry;
using interpreter::nullText;
using interpreter::registerNativeFunctions;
using interpreter::registerNativeMember;
using interpreter::saturatedInt32;
}  // namespace tovi::library
