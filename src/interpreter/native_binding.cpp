/*
 * Implements the native binding. NativeCall wraps one call of a native function, reading the
 * argument list from the first parameter value and converting arguments on request. The
 * registration helpers store functions whose closures build a NativeCall for each call and pass it
 * to a plain body function. makeMinimalCoreObject uses these helpers to give an interpretation its
 * fallback "object" with four built-ins.
 */
#include "interpreter/native_binding.h"

#include <cmath>
#include <limits>

#include "interpreter/calls.h"
#include "interpreter/classes.h"
#include "interpreter/interpretation.h"
#include "interpreter/value_description.h"
#include "values/operators.h"
#include "values/resolution.h"
#include "values/transient_values.h"

namespace tovi::interpreter {

using values::PHPScriptFunction;
using values::PHPScriptObject;
using values::Ref;
using values::Value;

namespace {

// A static empty value, so operator[] can return a reference even for an absent argument.
const Value& nothingValue() {
  static const Value nothing;
  return nothing;
}

}  // namespace

NativeCall::NativeCall(const values::ValueList& parameterValues, PHPScriptFunction& function,
                       const values::WeakRef<PHPScriptObject>& owner)
    : function_(function), owner_(owner), link_(function.getInterpretation()) {
  // The call's arguments are the list in the first parameter value; with no parameters or a
  // non-list first value, arguments_ stays null and count() is 0, so every index reads as nothing.
  if (!parameterValues.empty() && parameterValues.items[0].isList()) {
    arguments_ = parameterValues.items[0].asList();
  }
  // The raw pointer stays valid while link_ holds the interpretation for the call; a null link
  // gives a null interpretation.
  interpretation_ = static_cast<PHPInterpretation*>(link_.get());
}

const Value& NativeCall::operator[](std::size_t index) const noexcept {
  return has(index) ? arguments_->items[index] : nothingValue();
}

std::u16string NativeCall::text(std::size_t index) const {
  return values::textOf((*this)[index]);
}

double NativeCall::number(std::size_t index) const {
  return values::numberOf((*this)[index]);
}

std::int32_t NativeCall::int32(std::size_t index) const {
  return saturatedInt32(number(index));
}

std::int32_t saturatedInt32(double value) {
  // Truncation comes first, so 3.9 gives 3 and -2.7 gives -2. NaN survives trunc and is caught
  // next, and infinities or 3e10 saturate to the bounds, which are exact as doubles.
  value = std::trunc(value);
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

bool NativeCall::truth(std::size_t index) const {
  return values::truthValue((*this)[index]);
}

PHPScriptObject* NativeCall::object(std::size_t index) const noexcept {
  return (*this)[index].asObject();
}

PHPScriptFunction* NativeCall::function(std::size_t index) const noexcept {
  const Value& value = (*this)[index];
  // Unlike object(), only function values qualify; other objects give null.
  return value.isFunction() ? value.asFunction() : nullptr;
}

Value NativeCall::makeIntoObjects(const values::PlainData& data) const {
  return values::makeIntoObjects(data, link_.get());
}

Value NativeCall::newList(std::vector<Value> items) const {
  Ref<PHPScriptObject> list = values::newListObject(std::move(items));
  list->setInterpretation(link_);
  list->setInterpretationForObject(link_);
  return Value::object(std::move(list));
}

void NativeCall::log(std::string_view line) const {
  if (!interpretation_) return;
  // With an empty position the line goes out alone; otherwise it reads, for example,
  // "main.php:4:2: bad index".
  const std::string where = interpretation_->sourcePosition(currentNativeCallSite());
  interpretation_->diagnostic(where.empty() ? std::string(line) : where + ": " + std::string(line));
}

void initNativeObject(PHPScriptObject& object, PHPScriptFunction& context) {
  object.initArrays();
  Ref<values::InterpretationLink> interpretation = context.getInterpretation();
  object.setInterpretation(interpretation);
  object.setInterpretationForObject(interpretation);
  object.setParentContext(&context);
}

void registerNativeFunctions(PHPScriptObject& object, std::span<const NativeFunctionEntry> entries) {
  // The function holds its object strongly through its prototype; the body holds it weakly, so a copy
  // of the function rebound to another object (stored through a reference) still finds its own.
  const values::WeakRef<PHPScriptObject> owner(&object);
  for (const NativeFunctionEntry& entry : entries) {
    defineNativeFunction(
        object, entry.name,
        [owner, body = entry.body](const values::ValueList& values, PHPScriptFunction& function) {
          // A NativeCall is built for each call; it keeps a reference to this lambda's copy of
          // owner, which lives as long as the closure.
          NativeCall call(values, function, owner);
          return body(call);
        });
  }
}

void registerNativeMember(PHPScriptObject& object, std::u16string_view name, Ref<PHPScriptObject> member) {
  object.setDictionaryValue(Value::text(name), Value::object(std::move(member)));
}

Value nullText() {
  // Built once and copied out on each call.
  static const Value text = Value::text(u"NULL");
  return text;
}

Ref<PHPScriptFunction> defineNativeFunction(PHPScriptObject& owner, std::u16string_view name,
                                            values::NativeCallback callback) {
  auto function = values::make<PHPScriptFunction>();
  function->initArrays();
  owner.setDictionaryValue(Value::text(name), Value::object(function));
  function->setPrototype(Ref<PHPScriptObject>(&owner));
  // An owner without an interpretation leaves the function without one, so its calls see a null
  // interpretation and minimalLog writes nothing.
  if (values::InterpretationLink* link = owner.interpretation()) {
    function->setInterpretation(Ref<values::InterpretationLink>(link));
  }
  function->setClosure(std::move(callback), u"main");
  return function;
}

namespace {

Value minimalLog(NativeCall& call) {
  // Logs only the first argument, through logLine.
  if (PHPInterpretation* interpretation = call.interpretation())
    interpretation->writeLogLine(logLine(call[0]));
  return Value();
}

Value minimalInstanceOf(NativeCall& call) {
  const Value name = values::parseInputVariable(call[1]);
  // The class name is the second argument after parseInputVariable; a non-object first argument
  // gives 0.
  return Value::integer(call[0].isObject() && instanceOf(*call[0].asObject(), name) ? 1 : 0);
}

Value minimalTypeOf(NativeCall& call) {
  // References are resolved first, so typeof reports the type of the referenced value.
  return values::getTypeOf(values::resolveValueReferenceVariableArray(call[0]));
}

Value minimalIsSet(NativeCall& call) {
  // An absent argument reads as nothing and so gives 0.
  return Value::integer(values::resolveValueReferenceVariableArray(call[0]).isUndefinedOrNothing() ? 0 : 1);
}

// The functions are registered in the order of this table.
constexpr NativeFunctionEntry kMinimalCoreFunctions[] = {
    {u"log", &minimalLog},
    {u"instance_of", &minimalInstanceOf},
    {u"typeof", &minimalTypeOf},
    {u"isset", &minimalIsSet},
};

}  // namespace

Ref<PHPScriptObject> makeMinimalCoreObject(PHPInterpretation& interpretation) {
  Ref<PHPScriptObject> core = values::newScriptObject();
  // Both interpretation links point at this interpretation, so the functions registered below take
  // it from their owner.
  core->setInterpretation(Ref<values::InterpretationLink>(&interpretation));
  core->setInterpretationForObject(Ref<values::InterpretationLink>(&interpretation));
  registerNativeFunctions(*core, kMinimalCoreFunctions);
  return core;
}

}  // namespace tovi::interpreter
