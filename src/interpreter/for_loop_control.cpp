/*
 * Runs either a foreach or a three-clause for loop as a chain of resumable steps. run stores the
 * caller's continuation, then either evaluates the initialisation clause or copies the collection
 * into referenceValue_, plus referenceKeys_ for a map. Each clause or body is handed a
 * Continuation back to this object tagged with a Step, and resume switches on that tag to advance
 * the loop. New passes are started through trampoline_ rather than by calling the next step
 * directly. report hands the final value to the stored continuation.
 */
#include "interpreter/for_loop_control.h"

#include "interpreter/evaluation_reference.h"
#include "values/resolution.h"
#include "values/script_object.h"
#include "values/variable_reference.h"

namespace tovi::interpreter {

using values::Ref;
using values::Value;

namespace {

// Returns the deferred evaluation behind a clause or body, or null when the value is not deferred,
// so callers can treat an absent clause as one that delivers nothing.
PHPScriptEvaluationReference* evaluationReference(const Value& value) {
  return value.isDeferred() ? static_cast<PHPScriptEvaluationReference*>(value.asDeferred()) : nullptr;
}

// Writes only through a variable reference; a loop variable that is any other kind of value is
// silently left alone.
void assign(const Value& variable, const Value& value) {
  if (variable.isReference()) variable.asReference()->set(value, nullptr);
}

}  // namespace

// With three operands they are collection, key variable and value variable, which is also where a
// for statement's init, condition and step land; when c is nothing, the two-operand foreach form
// sets forEach2_ so no key is ever assigned.
void PHPForLoopControl::setCondition(const Value& a, const Value& b, const Value& c) {
  if (!c.isNothing()) {
    fromVariable_ = a;
    keyVariable_ = b;
    iterationVariable_ = c;
  } else {
    forEach2_ = true;
    fromVariable_ = a;
    iterationVariable_ = b;
  }
}

void PHPForLoopControl::setSubRoutine(const Value& body) {
  subRoutine_ = body;
}

void PHPForLoopControl::run(PHPInterpretation&, const Value&, Continuation callback) {
  callback_ = std::move(callback);
  if (!isForeach_) {
    // The three-clause for statement: initialisation once, then condition, body and step.
    evaluateClause(fromVariable_, kForInit);
    return;
  }
  Value collection = values::parseInputVariable(fromVariable_);
  // A collection that is not an object, such as a number, ends the loop at once with an empty
  // Value.
  if (!collection.isObject()) {
    report(Value());
    return;
  }
  values::PHPScriptObject* object = collection.asObject();
  if (object->getIsArray()) {
    referenceValue_ = object->itemsSnapshot();
  } else {
    // Keys are captured first and each value is looked up by its key, so referenceValue_[i] always
    // pairs with referenceKeys_[i].
    overMap_ = true;
    if (object->memberCount() != 0) {
      referenceKeys_ = object->keysSnapshot();
      referenceValue_.reserve(referenceKeys_.size());
      for (const Value& key : referenceKeys_) referenceValue_.push_back(object->rawMember(key));
    }
  }
  // An empty list or map reports an empty Value, unlike a loop that ran to completion, which
  // reports integer 0.
  if (referenceValue_.empty()) {
    report(Value());
    return;
  }
  trampoline_.drive([this] { startForeachIteration(); });
}

void PHPForLoopControl::startForeachIteration() {
  const std::size_t i = index_;
  // For a list the key is the zero-based position as a number, so the third item gets key 2.
  if (!forEach2_) assign(keyVariable_, overMap_ ? referenceKeys_[i] : Value::number(static_cast<double>(i)));
  assign(iterationVariable_, referenceValue_[i]);
  if (PHPScriptEvaluationReference* body = evaluationReference(subRoutine_)) {
    body->evaluate(Value(), Continuation(Ref<Resumable>(this), kForeachBody));
  } else {
    resume(kForeachBody, Value());  // an empty body delivers nothing
  }
}

void PHPForLoopControl::evaluateClause(const Value& clause, Step step) {
  if (PHPScriptEvaluationReference* reference = evaluationReference(clause)) {
    reference->evaluate(Value(), Continuation(Ref<Resumable>(this), step));
  } else {
    resume(step, Value());
  }
}

void PHPForLoopControl::startForCondition() {
  evaluateClause(keyVariable_, kForCondition);
}

void PHPForLoopControl::resume(std::uint32_t step, Value value) {
  switch (step) {
    case kForeachBody:
      // A return result from the body ends the loop and is passed up unchanged.
      if (value.isReturnResult()) {
        report(std::move(value));
        return;
      }
      // index_ reaches the snapshot size after the last item, for example 3 after the third of
      // three items, and the loop then reports integer 0.
      if (++index_ == referenceValue_.size()) {
        report(Value::integer(0));
        return;
      }
      if (trampoline_.handOver()) trampoline_.drive([this] { startForeachIteration(); });
      return;
    case kForInit:
      trampoline_.drive([this] { startForCondition(); });
      return;
    case kForCondition:
      if (!conditionIsTrue(values::parseInputVariable(value))) {
        report(Value::integer(0));
        return;
      }
      evaluateClause(subRoutine_, kForBody);
      return;
    case kForBody:
      if (value.isReturnResult()) {
        report(std::move(value));
        return;
      }
      evaluateClause(iterationVariable_, kForStep);
      return;
    case kForStep:
      if (trampoline_.handOver()) trampoline_.drive([this] { startForCondition(); });
      return;
    default:
      return;
  }
}

void PHPForLoopControl::report(Value value) {
  // Moving the continuation out before calling it leaves callback_ empty, so this control no
  // longer holds it even if the callback re-enters or releases the control.
  Continuation callback = std::move(callback_);
  callback(std::move(value));
}

void PHPForLoopControl::enumerateReferences(const values::ReferenceVisitor& visitor) const {
  // Visits every Value the control keeps alive, including the operands, the context and both
  // snapshots, so values held only by a running loop are still reached.
  for (const Value* value : {&fromVariable_, &keyVariable_, &iterationVariable_, &subRoutine_, &context_}) {
    if (value->asManaged()) visitor(*value->asManaged());
  }
  for (const Value& value : referenceKeys_) {
    if (value.asManaged()) visitor(*value.asManaged());
  }
  for (const Value& value : referenceValue_) {
    if (value.asManaged()) visitor(*value.asManaged());
  }
}

}  // namespace tovi::interpreter
