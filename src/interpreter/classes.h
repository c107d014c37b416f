#pragma once
// Classes and instances. A class object is a map object made while the class body runs, registered by
// name in the context where its definition ran. An instance of class C extends B extends A is a chain
// of three levels (C-level -> B-level -> A-level through `prototype`, back down through
// `instanceItem`), each a copy of its class object with copied members; methods are bound to their
// level and run with "this" = the lowest level.

#include "frontend/parse_node.h"
#include "interpreter/continuation.h"
#include "values/script_function.h"
#include "values/value.h"

namespace tovi::interpreter {

class PHPInterpretation;

// "set_object_identifier": registers the class object in its parent context under name.
void setObjectIdentifier(values::PHPScriptObject& classObject, const values::Value& name);

// The lowest level of a new instance chain of classObject, built in `context` (the function that runs
// "new"); all levels are complete before it returns.
values::Ref<values::PHPScriptObject> getNewInstance(values::PHPScriptObject& classObject,
                                                    values::PHPScriptFunction& context);

// Runs "__construct" (searched along the chain) with parameterValues; callback gets nothing once it has
// finished, or at once when there is none.
void callClassConstructor(PHPInterpretation& interpretation, values::PHPScriptObject& instance,
                          const values::Value& parameterValues, Continuation callback);

// "new": builds the instance, runs its constructor, then hands the instance to callback. When the class
// is not known the callback gets undefined and a diagnostic names the class, and where the "new"
// stands when `callSite` is given.
void newInstance(PHPInterpretation& interpretation, values::PHPScriptFunction& context,
                 const values::Value& classObject, const values::Value& parameterValues,
                 Continuation callback, const frontend::ParseNode* callSite = nullptr);

// True when the object, or a level above it, was made from the class named `name`.
bool instanceOf(const values::PHPScriptObject& object, const values::Value& name);

}  // namespace tovi::interpreter
