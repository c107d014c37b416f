#pragma once
// `PHPScriptFunction`: a script function value and an execution context at once. The global context,
// every function literal and named function is one, and every call runs on a fresh copy (an
// activation) holding that call's variables. Contexts chain through `parentContext` to the global
// context; variable lookup walks that chain.
//
// Locks. `variablesLock` guards variables, parameters and the returned value; a lookup that walks the
// chain takes the parent's lock while holding the child's (always child before parent). Stored values
// are resolved before the lock is taken.

#include <functional>
#include <string_view>

#include "values/deferred.h"
#include "values/script_object.h"
#include "values/value_list.h"

namespace tovi::values {

// Native behaviour of a function: receives the parameter values (values[0] is the argument list) and
// the function itself, and returns the result (nothing for no value).
using NativeCallback = std::function<Value(const ValueList& values, PHPScriptFunction& function)>;

// Named native callbacks ("main" makes a function native); shared by a function and its copies.
class ClosureTable final : public Managed {
 public:
  void set(std::u16string_view name, NativeCallback callback);
  // A copy of the callback stored under name, or an empty function.
  NativeCallback get(std::u16string_view name) const;
  bool contains(std::u16string_view name) const;

 private:
  mutable RecursiveLock lock_;
  std::vector<std::pair<std::u16string, NativeCallback>> entries_;
};

// Classes registered in a context, by name; shared by a function and its copies.
class ClassRegistry final : public Managed {
 public:
  Value get(const Value& name) const;  // nothing when missing
  void set(const Value& name, const Value& classObject);
  void enumerateReferences(const ReferenceVisitor& visitor) const override;

 private:
  mutable RecursiveLock lock_;
  MemberTable classes_;
};

class PHPScriptFunction : public PHPScriptObject {
 public:
  PHPScriptFunction();
  ~PHPScriptFunction() override;

  // ---- Creation ----

  void initArrays() override;
  // A closure: parent context (weak and strong) = receiver, no prototype.
  Ref<PHPScriptFunction> createScriptFunction(bool isAsync) override;
  // A new empty map object whose parent context is the receiver.
  Ref<PHPScriptObject> createScriptObject() override;
  Ref<PHPScriptObject> createScriptObjectFunc() { return createScriptObject(); }
  // A new empty map object without parent context (a class object).
  Ref<PHPScriptObject> createScriptObjectClass();
  void construct(PHPScriptFunction* context) override;

  // ---- Fields ----

  bool isAsync() const noexcept { return isAsync_.load(std::memory_order_relaxed); }
  void setIsAsync(bool value) noexcept { isAsync_.store(value, std::memory_order_relaxed); }
  bool completedExecution() const noexcept { return completedExecution_.load(std::memory_order_acquire); }
  void setCompletedExecution(bool value) noexcept {
    completedExecution_.store(value, std::memory_order_release);
  }
  bool hasRunOnce() const noexcept { return hasRunOnce_.load(std::memory_order_acquire); }
  void setHasRunOnce(bool value) noexcept { hasRunOnce_.store(value, std::memory_order_release); }
  bool isReturnValueItem() const noexcept { return isReturnValueItem_.load(std::memory_order_acquire); }
  void setIsReturnValueItem(bool value) noexcept {
    isReturnValueItem_.store(value, std::memory_order_release);
  }
  Value functionName() const;
  void setFunctionName(const Value& name);
  Value accessFlag() const;  // text or nothing
  void setFunctionAccessFlag(const Value& flag);
  PHPScriptObject* classValueClass() const noexcept { return classValueClass_.get(); }
  void setClassValueClass(Ref<PHPScriptObject> object);
  Deferred* scriptIndexReference() const noexcept { return scriptIndexReference_.get(); }
  void setScriptIndexReference(Ref<Deferred> body);
  Value returnResultValue() const;
  void setReturnResultValue(const Value& value);
  Value callCount() const;
  void setCallCount(const Value& count);
  // The declared parameters in order, and their defaults.
  std::vector<Value> inputParametersKeys() const;
  Value inputParameterDefault(const Value& name) const;  // nothing when it has none
  // A snapshot of the context's own variables (name, value) in first-store order.
  std::vector<Member> variablesSnapshot() const;
  RecursiveLock& variablesLock() const noexcept { return variablesLock_; }

  // ---- Parameters ----

  // A parameter entry {"identifier": name, "value": default} when there is a default, else the name.
  static Value returnParameterInputIdentifierValue(const Value& name, const Value& defaultValue);
  static Value returnParameterInput(const Value& value) { return value; }
  // "function (params) {body}": records the body and declares each parameter. Returns the receiver.
  Value setParameters(const Value& parameters, const Value& body);
  // "function name(params) {body}"; a deferred second argument is the body of a function without
  // parameters. Returns the receiver.
  Value setParametersNamed(const Value& name, const Value& parameters, const Value& body);
  // identifier = name, and the object the function is defined in stores it as a member.
  void setFunctionIdentifier(const Value& name);
  // Binds the arguments of one call on an activation.
  void setInputVariables(const Value& arguments);

  // ---- Variables ----

  Value getVariableValue(const Value& name) override;
  // The context on the chain whose variables hold the name with a value that is not undefined.
  Ref<PHPScriptFunction> getVariableContainer(const Value& name);
  // The stored value, or the integer 0 when a store to "this" is refused.
  Value setVariableValue(const Value& name, const Value& value, VariableStoreFlags flags = {}) override;
  // A variable definition statement; the flags are the raw operands (nothing when absent).
  Value setVariableValueInContext(const Value& name, const Value& value, const Value& defineInContext,
                                  const Value& inputParameter, const Value& overrideThis,
                                  PHPScriptObject* context) override;
  // Function form: text keys only ("parent" answered first), no access control, no prototype walk.
  Value getDictionaryValue(const Value& key, LookupOptions options = {},
                           PHPScriptObject* context = nullptr) override;
  // Function form: the evaluated, prepared value under the key, without key order.
  void setDictionaryValue(const Value& key, const Value& value, PHPScriptObject* context) override;
  using PHPScriptObject::setDictionaryValue;
  // Literal conversion of "{}", "[]" and "''", then resolution of references and return results.
  static Value prepareSetValue(const Value& value);

  // ---- Compound assignment ----

  // "+=", "-=", "*=", "/=" (method '+', '-', '*', '/') and ".=" (method '.').
  Value setVariableValueAddition(const Value& target, const Value& value, VariableStoreFlags flags,
                                 char method);
  // "++" and "--": return the old value.
  Value setVariableIncrement(const Value& target);
  Value setVariableDecrement(const Value& target);

  // ---- Results ----

  // Wraps the resolved value in a return result carrying the receiver's interpretation.
  Value returnValueResult(const Value& value);
  // The object the function belongs to (its prototype), or nothing.
  Value getObject() const;

  // ---- Native behaviour ----

  void setClosure(NativeCallback callback, std::u16string_view name);
  Value callClosure(const ValueList& values, std::u16string_view name);
  bool hasClosure(std::u16string_view name) const;

  // ---- "this", classes ----

  // "this" = the lowest level of the instance chain of object (or of the prototype), "self_instance"
  // = that object.
  void resetThis(PHPScriptObject* object = nullptr);
  void setClassValue(const Value& name, const Value& classObject);
  Value setClassReference(const Value& name);

  // ---- Copies and release ----

  // A new activation: fresh variables, shared closures and classes, copied parameters.
  Ref<PHPScriptFunction> copyScriptFunction() const;
  void unset(PHPScriptObject* object = nullptr);
  void unsetScriptFunction();
  void canUnset();
  void canUnsetAlt();

  void enumerateReferences(const ReferenceVisitor& visitor) const override;

 private:
  // The walk of getVariableValue with the receiver's lock held; nothing when not found.
  Value lookupVariable(const Value& name);
  PHPScriptFunction* parentForWalk() const;
  PHPScriptFunction* lookupContainer(const Value& name);
  void declareParameter(const Value& entry);
  Value stepVariable(const Value& target, double delta);
  ClosureTable* closures() const noexcept { return closures_.get(); }

  std::atomic<bool> isAsync_{false};
  std::atomic<bool> completedExecution_{false};
  std::atomic<bool> hasRunOnce_{false};
  std::atomic<bool> isReturnValueItem_{false};
  AtomicLink<TextBuffer> functionName_;
  AtomicLink<ClosureTable> closures_;
  AtomicLink<TextBuffer> accessFlag_;
  AtomicLink<ClassRegistry> classes_;
  AtomicLink<PHPScriptObject> classValueClass_;
  AtomicLink<Deferred> scriptIndexReference_;

  mutable RecursiveLock variablesLock_;
  // -- guarded by variablesLock_
  MemberTable inputParameters_;
  std::vector<Value> inputParametersKeys_;
  MemberTable variables_;
  Value returnResultValue_;
  Value callCount_;
};

// Flattens the recursive parameter and argument lists of the grammar.
Value collectParameters(const Value& list);

}  // namespace tovi::values
