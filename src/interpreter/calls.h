#pragma once
// Calls: the one mechanism through which every script function and every native function is called,
// by scripts and by native code. A call never runs the callee on the caller's stack: a native
// function's callback runs in a task of the interpretation queue and its result arrives in a further
// task; a script function's body starts in a task on a fresh copy of the function (an activation) and
// its value arrives when the body has finished. An async function called without await runs detached:
// the caller's continuation gets nothing at once.
//
//   callCallback(function, {plain data...}, Continuation::of([](Value result) { ... }));   // any thread

#include <vector>

#include "frontend/parse_node.h"
#include "interpreter/continuation.h"
#include "values/json_conversion.h"
#include "values/script_function.h"
#include "values/value.h"

namespace tovi::interpreter {

class PHPInterpretation;

// `callScriptFunctionSub` on `receiver`: calls `function` with parameterValues (a list whose first
// element is the argument list); in the convenience form (function nothing or a list, receiver a
// function) the receiver is called with `function` as parameterValues. The result goes to callback
// (which may be empty). A value that is not a function is not called: the callback gets undefined and
// a diagnostic naming the value, and where the call stands when `callSite` is given, goes to the log.
void callScriptFunctionSub(PHPInterpretation& interpretation, const values::Value& receiver,
                           const values::Value& function, const values::Value& parameterValues,
                           const values::Value& awaited, const values::Value& returnObject,
                           Continuation callback, const frontend::ParseNode* callSite = nullptr);

// For native code holding a script function: each plain value becomes one argument
// (`makeIntoObjects`), and the function is called through callScriptFunctionSub. Any thread.
void callCallback(const values::Ref<values::PHPScriptFunction>& function,
                  const std::vector<values::PlainData>& values, Continuation callback = {});
// The same with arguments that are script values already.
void callWithArguments(const values::Ref<values::PHPScriptFunction>& function,
                       std::vector<values::Value> arguments, Continuation callback = {});

// The script call that runs the native function on this thread, while its callback runs (null for a
// call from native code): native functions name it in their diagnostics.
const frontend::ParseNode* currentNativeCallSite();

// The interpretation a function runs in (its own, or its context's).
PHPInterpretation* interpretationOf(const values::PHPScriptObject& object);

}  // namespace tovi::interpreter
