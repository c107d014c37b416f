/*
 * Offers a lambda-based form of the native binding. nativeArgument and nativeArgumentCount read
 * the argument list that native closures receive as their first value. defineNativeFunction stores
 * a fresh function as a raw member of its owner. makeMinimalCoreObject builds the fallback
 * "object" from four lambdas that call these helpers directly rather than through NativeCall.
 */
#include "interpreter/native_functions.h"

#include "interpreter/classes.h"
#include "interpreter/interpretation.h"
#include "interpreter/value_description.h"
#include "values/resolution.h"
#include "values/transient_values.h"
#include "values/value_list.h"

namespace tovi::interpreter {

using values::PHPScriptFunction;
using values::PHPScriptObject;
using values::Ref;
using values::Value;

Ref<PHPScriptFunction> defineNativeFunction(PHPScriptObject& owner, std::u16string_view name,
                                            values::NativeCallback callback) {
  auto function = values::make<PHPScriptFunction>();
  function->initArrays();
  // The function is stored under its name before its prototype is set; the prototype holds owner
  // strongly for as long as the function lives.
  owner.setDictionaryValue(Value::text(name), Value::object(function));
  function->setPrototype(Ref<PHPScriptObject>(&owner));
  if (values::InterpretationLink* link = owner.interpretation()) {
    function->setInterpretation(Ref<values::InterpretationLink>(link));
  }
  function->setClosure(std::move(callback), u"main");
  return function;
}

Value nativeArgument(const values::ValueList& values, std::size_t index) {
  const Value arguments = values.at(0);
  // When the first value is not a list, every argument is an empty Value.
  return arguments.isList() ? arguments.asList()->at(index) : Value();
}

std::size_t nativeArgumentCount(const values::ValueList& values) {
  const Value arguments = values.at(0);
  // The same test gives a count of 0 for a missing or non-list first value.
  return arguments.isList() ? arguments.asList()->size() : 0;
}

Ref<PHPScriptObject> makeMinimalCoreObject(PHPInterpretation& interpretation) {
  Ref<PHPScriptObject> core = values::newScriptObject();
  core->setInterpretation(Ref<values::InterpretationLink>(&interpretation));
  core->setInterpretationForObject(Ref<values::InterpretationLink>(&interpretation));
  PHPInterpretation* owner = &interpretation;  // the interpretation outlives its native objects' calls

  // log writes one line per call, built from the first argument only, through the interpretation
  // captured as a raw pointer.
  defineNativeFunction(*core, u"log", [owner](const values::ValueList& values, PHPScriptFunction&) {
    owner->writeLogLine(logLine(nativeArgument(values, 0)));
    return Value();
  });
  defineNativeFunction(*core, u"instance_of", [](const values::ValueList& values, PHPScriptFunction&) {
    const Value object = nativeArgument(values, 0);
    const Value name = values::parseInputVariable(nativeArgument(values, 1));
    // Gives 1 only for an object that is an instance of the class named by the parsed second
    // argument.
    return Value::integer(object.isObject() && instanceOf(*object.asObject(), name) ? 1 : 0);
  });
  defineNativeFunction(*core, u"typeof", [](const values::ValueList& values, PHPScriptFunction&) {
    return values::getTypeOf(values::resolveValueReferenceVariableArray(nativeArgument(values, 0)));
  });
  defineNativeFunction(*core, u"isset", [](const values::ValueList& values, PHPScriptFunction&) {
    const Value value = values::resolveValueReferenceVariableArray(nativeArgument(values, 0));
    return Value::integer(value.isUndefinedOrNothing() ? 0 : 1);
  });
  return core;
}

}  // namespace tovi::interpreter
