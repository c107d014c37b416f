/*
 * Implements the single call path. `callScriptFunctionSub` normalizes its arguments and reports
 * values that are not functions, then either runs a native closure in a dispatched task or
 * evaluates a script body on a fresh activation. A native call sets the thread-local call site
 * only while its closure runs, so `currentNativeCallSite` can name it. `callWithArguments` and
 * `callCallback` find the interpretation through the function and build the `[[args...]]` shape.
 * Results reach the continuation from a later task, except for a detached async call, whose
 * continuation runs at once with nothing.
 */
#include "interpreter/calls.h"

#include <utility>

#include "interpreter/evaluation_reference.h"
#include "interpreter/interpretation.h"
#include "interpreter/value_description.h"
#include "values/operators.h"
#include "values/resolution.h"
#include "values/transient_values.h"
#include "values/value_list.h"
#include "values/variable_reference.h"

namespace tovi::interpreter {

using values::PHPScriptFunction;
using values::Ref;
using values::Value;

namespace {

// parameterValues with its first element, the argument list, resolved: each argument except an empty
// list goes through parseInputVariable (an empty list stays, so an empty array argument stays one).
Value resolvedParameterValues(const Value& parameterValues, Value& arguments) {
  // A parameterValues that is not a list passes through, and `arguments` is left unset.
  if (!parameterValues.isList()) return parameterValues;
  // The items are copied, so the caller's list is not changed.
  std::vector<Value> items = parameterValues.asList()->items;
  // Only a first element that is itself a list is resolved item by item.
  if (!items.empty() && items[0].isList()) {
    std::vector<Value> resolved;
    resolved.reserve(items[0].asList()->size());
    for (const Value& argument : items[0].asList()->items) {
      // Example: for `[[$x, []]]`, `$x` goes through `parseInputVariable` and the empty list is
      // kept as it is.
      const bool emptyList = argument.isList() && argument.asList()->empty();
      resolved.push_back(emptyList ? argument : values::parseInputVariable(argument));
    }
    items[0] = values::makeList(std::move(resolved));
  }
  // `arguments` gets the first element, which later becomes the activation's input variables.
  if (!items.empty()) arguments = items[0];
  return values::makeList(std::move(items));
}

// Thread-local, so native calls running on different threads each see their own call site.
thread_local const frontend::ParseNode* nativeCallSite = nullptr;

PHPScriptEvaluationReference* bodyOf(const PHPScriptFunction& function) {
  // The cast treats the script index reference as an evaluation reference; the call path checks it
  // for null before evaluating.
  return static_cast<PHPScriptEvaluationReference*>(function.scriptIndexReference());
}

// "no method 'f' on an instance of 'C'": a call of a member its object does not have.
std::string missingMethod(const values::PHPVariableReference& member) {
  // A non-text identifier, such as a computed key, is described rather than printed.
  const std::string name =
      member.identifier.isText() ? member.identifier.toUtf8() : describeValue(member.identifier);
  std::string owner = "nothing";
  if (const values::PHPScriptObject* object = member.context.get()) {
    const values::PHPScriptObject* classObject = object->originalClass();
    const Value className = classObject ? classObject->classIdentifierValue() : Value();
    const Value functionName = object->isFunction() ? object->identifier() : Value();
    // A class name is preferred over a function name; an object with neither is described whole.
    if (className.isText()) {
      owner = "an instance of '" + className.toUtf8() + "'";
    } else if (functionName.isText()) {
      owner = "the function '" + functionName.toUtf8() + "'";
    } else {
      owner = describeValue(Value::object(const_cast<values::PHPScriptObject*>(object)));
    }
  }
  return "no method '" + name + "' on " + owner;
}

}  // namespace

const frontend::ParseNode* currentNativeCallSite() {
  return nativeCallSite;
}

PHPInterpretation* interpretationOf(const values::PHPScriptObject& object) {
  Ref<values::InterpretationLink> link = object.getInterpretation();
  return static_cast<PHPInterpretation*>(link.get());
}

void callScriptFunctionSub(PHPInterpretation& interpretation, const Value& receiver,
                           const Value& functionArgument, const Value& parameterValuesArgument,
                           const Value& awaitedArgument, const Value& returnObject, Continuation callback,
                           const frontend::ParseNode* callSite) {
  Value function = functionArgument;
  Value parameterValues = parameterValuesArgument;
  Value awaited = awaitedArgument;
  // Example: `callWithArguments` passes receiver = the function and function = `[[a, b]]`. Here
  // function becomes the receiver, parameterValues becomes `[[a, b]]`, and awaited takes the old
  // parameterValues (nothing).
  if ((function.isNothing() || function.isList()) && receiver.isFunction()) {
    // Convenience form: the receiver is called.
    awaited = parameterValues;
    parameterValues = function;
    function = receiver;
  } else if (parameterValues.isNothing()) {
    // A missing parameter list becomes an empty list, so the function gets no arguments.
    parameterValues = values::makeList();
  }
  // A return-result wrapper is unwrapped before the function test.
  if (function.isReturnResult()) function = function.asReturnResult()->get();
  if (!function.isFunction()) {
    // A chain calls its own context ("$x->y()" calls what "$x->y" gave), so that is what to name; a
    // member the chain found missing arrives as the reference to it.
    const bool calledReceiver = functionArgument.isNothing() || functionArgument.isList();
    const std::string where = interpretation.sourcePosition(callSite);
    // In the convenience form the receiver was the intended callee, so it is the value the message
    // names.
    const Value& called = calledReceiver ? receiver : function;
    interpretation.diagnostic((where.empty() ? "" : where + ": ") +
                              (called.isReference() && called.asReference()->isProperty
                                   ? missingMethod(*called.asReference())
                                   : "call of a value that is not a function: " + describeValue(called)));
    // The callback gets undefined in a later task, not on this stack.
    if (callback) interpretation.deliverLater(std::move(callback), Value::undefined());
    return;
  }

  Value arguments;
  parameterValues = resolvedParameterValues(parameterValues, arguments);
  Ref<PHPScriptFunction> callee = function.functionRef();

  // A function with a `main` closure is native; its closure replaces the script body.
  if (callee->hasClosure(u"main")) {
    // Native: the callback runs in a task; its result reaches the caller in a further task.
    interpretation.dispatch([callee, parameterValues, callback = std::move(callback),
                             queue = Ref<PHPInterpretation>(&interpretation), callSite]() mutable {
      values::ValueList none;
      // The outer call site is restored after the closure, so nested native calls on this thread
      // unwind in order.
      const frontend::ParseNode* outer = std::exchange(nativeCallSite, callSite);
      Value result =
          callee->callClosure(parameterValues.isList() ? *parameterValues.asList() : none, u"main");
      nativeCallSite = outer;
      if (callback) queue->deliverLater(std::move(callback), std::move(result));
    });
    return;
  }

  // `awaited` counts only as a truthy non-list value. A list, such as the convenience form can
  // leave here, or nothing, is not awaited.
  const bool awaitedFlag = !awaited.isList() && !awaited.isNothing() && values::truthValue(awaited);
  // Only an async function called without await runs detached; a plain function is always waited
  // for.
  const bool detached = callee->isAsync() && !awaitedFlag;
  // Each call runs on its own copy of the function, so recursive and overlapping calls keep
  // separate variables; the copy starts not completed, with its this reset.
  Ref<PHPScriptFunction> activation = callee->copyScriptFunction();
  activation->setCompletedExecution(false);
  activation->resetThis();
  // When no argument list was found, the activation gets an empty input list.
  activation->setInputVariables(arguments.isNothing() ? values::makeList() : arguments);
  // The body is taken from the callee, not from the copy.
  Ref<PHPScriptEvaluationReference> body(bodyOf(*callee));

  if (detached) {
    // The body runs as its own chain; its value is dropped. The caller goes on at once.
    interpretation.dispatch([activation, body] {
      if (body) body->evaluate(Value::object(activation), Continuation(), /*isAsync=*/true);
    });
    // The caller's continuation runs synchronously with an empty Value, before the body's task
    // starts.
    if (callback) callback(Value());
    return;
  }

  activation->setIsReturnValueItem(true);
  // A truthy `returnObject` makes the caller get the activation's object instead of its return
  // result.
  const bool wantObject = !returnObject.isNothing() && values::truthValue(returnObject);
  interpretation.dispatchStep([activation, body, wantObject, callback = std::move(callback)]() mutable {
    auto finish = [activation, wantObject, callback = std::move(callback)](Value) mutable {
      if (callback) callback(wantObject ? activation->getObject() : activation->returnResultValue());
    };
    // With no body, `finish` runs at once; it ignores its argument and reads the result from the
    // activation.
    if (!body) {
      finish(Value());
      return;
    }
    body->evaluate(Value::object(activation), Continuation::of(std::move(finish)));
  });
}

void callWithArguments(const Ref<PHPScriptFunction>& function, std::vector<Value> arguments,
                       Continuation callback) {
  // A null function, or one with no interpretation, is not called, and the callback never runs.
  if (!function) return;
  Ref<values::InterpretationLink> link = function->getInterpretation();
  auto* interpretation = static_cast<PHPInterpretation*>(link.get());
  if (!interpretation) return;
  std::vector<Value> parameterValues;
  parameterValues.push_back(values::makeList(std::move(arguments)));
  // The function is passed as the receiver and the argument list in the function slot, which is
  // the convenience form.
  callScriptFunctionSub(*interpretation, Value::object(function),
                        values::makeList(std::move(parameterValues)), Value(), Value(), Value(),
                        std::move(callback));
}

void callCallback(const Ref<PHPScriptFunction>& function, const std::vector<values::PlainData>& plainValues,
                  Continuation callback) {
  if (!function) return;
  Ref<values::InterpretationLink> link = function->getInterpretation();
  std::vector<Value> arguments;
  arguments.reserve(plainValues.size());
  for (const values::PlainData& plain : plainValues)
    arguments.push_back(values::makeIntoObjects(plain, link.get()));
  callWithArguments(function, std::move(arguments), std::move(callback));
}

}  // namespace tovi::interpreter
