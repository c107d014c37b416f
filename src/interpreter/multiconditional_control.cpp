/*
 * Collects the branches of an if / else if / else chain as they register; run then tests them in
 * source order and evaluates only the first that holds. A branch's body result passes on only when
 * it is a return result; every other outcome reports the integer 0.
 */
#include "interpreter/multiconditional_control.h"

#include "interpreter/evaluation_reference.h"
#include "values/resolution.h"
#include "values/value_list.h"

namespace tovi::interpreter {

using values::Value;

void PHPMulticonditionalControl::setCondition(const Value& condition, const Value& subRoutine, const Value&) {
  std::lock_guard lock(mutex_);
  // A deferred condition with no body is the body standing alone: it keeps its slot with an empty
  // condition, so the chain's order is kept.
  if (subRoutine.isNothing() && condition.isDeferred()) {
    subRoutines_.push_back({true, Value(), condition});
  } else {
    subRoutines_.push_back({true, condition, subRoutine});
  }
}

void PHPMulticonditionalControl::setElseCondition(const Value& subRoutine) {
  std::lock_guard lock(mutex_);
  subRoutines_.push_back({false, Value(), subRoutine});
}

void PHPMulticonditionalControl::run(PHPInterpretation&, const Value&, Continuation callback) {
  std::vector<Branch> branches;
  {
    std::lock_guard lock(mutex_);
    // Nested else-if and else nodes register before the node that holds them: reversed, the list is
    // in source order.
    branches.assign(subRoutines_.rbegin(), subRoutines_.rend());
  }
  for (const Branch& branch : branches) {
    bool taken = !branch.hasCondition;
    if (!taken) {
      Value condition = branch.condition;
      // A condition that arrived as a list is tested by its first item.
      if (condition.isList()) condition = condition.asList()->at(0);
      taken = conditionIsTrue(values::resolveValueReferenceVariableArray(condition));
    }
    if (!taken) continue;
    if (!branch.subRoutine.isDeferred()) {
      // An empty body delivers nothing.
      callback(Value::integer(0));
      return;
    }
    auto* body = static_cast<PHPScriptEvaluationReference*>(branch.subRoutine.asDeferred());
    // A return result inside the branch, such as "return $x;", reaches the enclosing function; a
    // body that finishes otherwise gives 0.
    body->evaluate(Value(), Continuation::of([callback = std::move(callback)](Value r) mutable {
                     callback(r.isReturnResult() ? std::move(r) : Value::integer(0));
                   }));
    return;
  }
  // Reached when no condition held and no else branch was registered.
  callback(Value::integer(0));
}

void PHPMulticonditionalControl::enumerateReferences(const values::ReferenceVisitor& visitor) const {
  std::lock_guard lock(mutex_);
  for (const Branch& branch : subRoutines_) {
    if (branch.condition.asManaged()) visitor(*branch.condition.asManaged());
    if (branch.subRoutine.asManaged()) visitor(*branch.subRoutine.asManaged());
  }
  if (context_.asManaged()) visitor(*context_.asManaged());
}

}  // namespace tovi::interpreter
