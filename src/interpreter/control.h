#pragma once
// Control statements. The construction step of an if, while, for or foreach node creates a control;
// the operands of the node and of its nested else-if, else and foreach-settings nodes register their
// parts on it ("set_condition", "set_else_condition", "set_sub_routine"); after the node's own
// operation the engine runs the control once. Bodies and loop conditions are evaluation references;
// every step continues in the continuation of the previous one, so loops never block a thread and
// never grow the native stack.
//
// A control reports through the continuation given to `run`, exactly once: a return result when a
// body returned one (the enclosing statement lists stop too), otherwise the number 0 (nothing for a
// foreach over an empty collection).

#include "interpreter/continuation.h"
#include "values/managed.h"
#include "values/value.h"

namespace tovi::interpreter {

class PHPInterpretation;

class Control : public Resumable {
 public:
  explicit Control(values::Value context) : context_(std::move(context)) {}

  virtual void setCondition(const values::Value& a, const values::Value& b, const values::Value& c) {}
  virtual void setElseCondition(const values::Value& body) {}
  virtual void setSubRoutine(const values::Value& body) {}
  // Runs the statement; the base control reports 0 at once.
  virtual void run(PHPInterpretation& interpretation, const values::Value& context, Continuation callback);
  // Controls that loop resume their own steps; the others never receive one.
  void resume(std::uint32_t, values::Value) override {}

  const values::Value& context() const { return context_; }

 protected:
  values::Value context_;
};

// The truth of an if or while condition: nothing, undefined and the null marker are false; a number
// when it is not 0; a text when, after leading white space, an optional sign and leading zeros, it
// starts with "Y", "y", "T", "t" or a digit 1 to 9; script objects and functions are true.
bool conditionIsTrue(const values::Value& value);

}  // namespace tovi::interpreter
