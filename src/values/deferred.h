#pragma once
// A value that is not computed yet and delivers itself through a continuation: the engine's evaluation
// references (a parse node with the context it was met in) implement it. Values only need to start it
// (the right side of "&&" and "||", function bodies); evaluation itself belongs to the interpreter.

#include <functional>

#include "values/value.h"

namespace tovi::values {

class PHPScriptObject;

// Receives the value of an evaluation exactly once, possibly later and on another thread.
using Continuation = std::function<void(Value)>;

class Deferred : public Managed {
 public:
  // Evaluates with the given context, or with the context the deferred value was made in when none is
  // given, and calls callback with the result. Each call is an independent evaluation.
  virtual void callFun(PHPScriptObject* context, Continuation callback) = 0;
};

}  // namespace tovi::values
