/*
 * Builds and inspects class instances. `getNewInstance` copies a class and each class above it
 * into one level per class, links the levels both ways, and gives each level its own copies of the
 * members. `newInstance` then runs `__construct` through the normal call path and hands the caller
 * the instance, not the constructor's value. `instanceOf` walks the prototype levels comparing
 * class names, and `setObjectIdentifier` registers a class under a name in its parent context.
 */
#include "interpreter/classes.h"

#include "interpreter/calls.h"
#include "interpreter/interpretation.h"
#include "values/member_table.h"
#include "values/value_list.h"

namespace tovi::interpreter {

using values::PHPScriptFunction;
using values::PHPScriptObject;
using values::Ref;
using values::Value;

void setObjectIdentifier(PHPScriptObject& classObject, const Value& name) {
  // A class with no parent context is not registered anywhere.
  if (Ref<PHPScriptFunction> context = classObject.parentContext()) {
    context->setClassValue(name, Value::object(&classObject));
  }
}

Ref<PHPScriptObject> getNewInstance(PHPScriptObject& classObject, PHPScriptFunction& context) {
  // The parent class is instantiated first, recursively, so the levels mirror the classes: C
  // extends B extends A gives the levels C, B and A.
  Ref<PHPScriptObject> parentLevel;
  if (PHPScriptObject* parentClass = classObject.prototype())
    parentLevel = getNewInstance(*parentClass, context);

  Ref<PHPScriptObject> level = classObject.copyScriptObject();
  // Each level holds the creating context strongly and shares its interpretation.
  level->setParentContextStrong(Ref<PHPScriptFunction>(&context));
  Ref<values::InterpretationLink> interpretation = context.getInterpretation();
  level->setInterpretation(interpretation);
  level->setInterpretationForObject(interpretation);
  level->setPrototype(parentLevel);
  // The parent level also records this level as its instance item, linking the levels in both
  // directions.
  if (parentLevel) parentLevel->setInstanceItem(level);

  // Each level gets its own members: methods bound to the level, objects copied one level deep,
  // numbers without their boolean mark.
  for (const values::Member& member : level->membersSnapshot()) {
    const Value& value = member.value;
    Value copy;
    if (value.isFunction()) {
      Ref<PHPScriptFunction> method = value.asFunction()->copyScriptFunction();
      // Each method copy is bound to this level and to the creating context, both weakly and
      // strongly.
      method->setPrototype(level);
      method->setParentContext(&context);
      method->setParentContextStrong(Ref<PHPScriptFunction>(&context));
      copy = Value::object(std::move(method));
    } else if (value.isObject()) {
      copy = Value::object(value.asObject()->copyScriptObject());
    } else if (value.isNumber()) {
      copy = Value::number(value.numberValue());
    } else {
      copy = value;  // texts are immutable; other kinds stay as they are
    }
    level->setDictionaryValue(member.key, copy);
  }
  // `originalClass` is what `instanceOf` and the missing-method messages read.
  level->setOriginalClass(Ref<PHPScriptObject>(&classObject));
  return level;
}

void callClassConstructor(PHPInterpretation& interpretation, PHPScriptObject& instance,
                          const Value& parameterValues, Continuation callback) {
  Value constructor = instance.getDictionaryValue(Value::text(u"__construct"),
                                                  {.returnReference = false, .createIfNotExists = false});
  // With no constructor, the callback runs at once with an empty Value, on the caller's stack
  // rather than in a later task.
  if (!constructor.isFunction()) {
    callback(Value());
    return;
  }
  // `awaited` is false, so an async constructor runs detached and the instance is handed back
  // without waiting for it.
  callScriptFunctionSub(interpretation, Value::object(&instance), constructor,
                        parameterValues.isNothing() ? values::makeList() : parameterValues,
                        Value::boolean(false), Value::boolean(false), std::move(callback));
}

namespace {

// The class name written after "new": the first name below the node.
std::string className(const frontend::ParseNode* node) {
  // The search is depth-first: the first text value found in pre-order is taken, such as the name
  // in `new Foo(...)`.
  if (!node) return {};
  if (const auto* name = std::get_if<std::u16string>(&node->textValue())) return Value::text(*name).toUtf8();
  for (const frontend::ParseNode* child : node->children()) {
    if (std::string name = className(child); !name.empty()) return name;
  }
  return {};
}

}  // namespace

void newInstance(PHPInterpretation& interpretation, PHPScriptFunction& context, const Value& classObject,
                 const Value& parameterValues, Continuation callback, const frontend::ParseNode* callSite) {
  // A function is also an object, so it is rejected here too.
  if (!classObject.isObject() || classObject.isFunction()) {
    const std::string where = interpretation.sourcePosition(callSite);
    const std::string name = className(callSite);
    interpretation.diagnostic((where.empty() ? "" : where + ": ") +
                              (name.empty() ? std::string("new: no class object to instantiate")
                                            : "new: no class named '" + name + "'"));
    // The callback gets undefined in a later task, and no instance is made.
    interpretation.deliverLater(std::move(callback), Value::undefined());
    return;
  }
  Ref<PHPScriptObject> instance = getNewInstance(*classObject.asObject(), context);
  PHPScriptObject& created = *instance;
  // `created` refers into `instance`, so the Ref can move into the continuation while the
  // constructor runs on the object.
  callClassConstructor(
      interpretation, created, parameterValues,
      Continuation::of([instance = std::move(instance), callback = std::move(callback)](Value) mutable {
        // The constructor's own value is dropped; the creator gets the instance.
        callback(Value::object(std::move(instance)));
      }));
}

bool instanceOf(const PHPScriptObject& object, const Value& name) {
  // The walk starts at the object itself, so it matches its own class and each class above it.
  for (const PHPScriptObject* level = &object; level; level = level->prototype()) {
    if (const PHPScriptObject* classObject = level->originalClass()) {
      const Value identifier = classObject->classIdentifierValue();
      // Names are compared as text; a non-text name never matches.
      if (identifier.isText() && name.isText() && identifier.textView() == name.textView()) return true;
    }
  }
  return false;
}

}  // namespace tovi::interpreter
