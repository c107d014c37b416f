/*
 * Drives a while loop as a resumable control: setCondition stores the deferred condition and body,
 * run keeps the caller's continuation and starts the first test through the trampoline, and resume
 * receives each evaluated condition or body by its step tag until report hands the outcome over
 * once.
 */
#include "interpreter/loop_control.h"

#include "interpreter/evaluation_reference.h"
#include "values/resolution.h"

namespace tovi::interpreter {

using values::Ref;
using values::Value;

namespace {

// Only deferred values carry an evaluation reference; anything else yields null, which the callers
// treat as an absent condition or body.
PHPScriptEvaluationReference* evaluationReference(const Value& value) {
  return value.isDeferred() ? static_cast<PHPScriptEvaluationReference*>(value.asDeferred()) : nullptr;
}

}  // namespace

void PHPLoopControl::setCondition(const Value& condition, const Value& subRoutine, const Value&) {
  condition_ = condition;
  subRoutine_ = subRoutine;
}

void PHPLoopControl::run(PHPInterpretation&, const Value&, Continuation callback) {
  callback_ = std::move(callback);
  trampoline_.drive([this] { startCondition(); });
}

void PHPLoopControl::startCondition() {
  PHPScriptEvaluationReference* condition = evaluationReference(condition_);
  if (!condition) {
    // A condition that evaluated to nothing never holds.
    report(Value::integer(0));
    return;
  }
  condition->evaluate(Value(), Continuation(Ref<Resumable>(this), kCondition));
}

void PHPLoopControl::resume(std::uint32_t step, Value value) {
  if (step == kCondition) {
    // A false condition ends the loop with the integer 0, not with the last body's value.
    if (!conditionIsTrue(values::parseInputVariable(value))) {
      report(Value::integer(0));
      return;
    }
    if (PHPScriptEvaluationReference* body = evaluationReference(subRoutine_)) {
      body->evaluate(Value(), Continuation(Ref<Resumable>(this), kBody));
      return;
    }
    value = Value();  // an empty body delivers nothing
  }
  // Only a return result leaves the loop early; any other body value is dropped and the next pass
  // begins.
  if (value.isReturnResult()) {
    report(std::move(value));
    return;
  }
  if (trampoline_.handOver()) trampoline_.drive([this] { startCondition(); });
}

void PHPLoopControl::report(Value value) {
  // Moving the continuation out first leaves callback_ empty before the call, so the member no
  // longer holds it once the loop has reported.
  Continuation callback = std::move(callback_);
  callback(std::move(value));
}

void PHPLoopControl::enumerateReferences(const values::ReferenceVisitor& visitor) const {
  if (condition_.asManaged()) visitor(*condition_.asManaged());
  if (subRoutine_.asManaged()) visitor(*subRoutine_.asManaged());
  if (context_.asManaged()) visitor(*context_.asManaged());
}

}  // namespace tovi::interpreter
