#pragma once
// PHPForLoopControl: the foreach loop and the three-clause for statement.
//
// foreach: the collection is taken once when the loop starts (a snapshot of its items, and of its keys
// for a map), so changes by the body do not affect the loop; the loop variables are ordinary
// variables of the enclosing context and keep their last values.
//
// for (init; condition; step): the definition registers the three clauses with `setCondition` like a
// foreach (its "For" switch does nothing, so `type` stays empty); `run` then runs the initialisation
// once, the condition before each pass (a false one, or one that delivers nothing, ends the loop),
// the body, and the step after each pass. A return result from the body ends the loop at once.

#include <mutex>
#include <vector>

#include "interpreter/control.h"
#include "interpreter/trampoline.h"

namespace tovi::interpreter {

class PHPForLoopControl final : public Control {
 public:
  explicit PHPForLoopControl(values::Value context) : Control(std::move(context)) {}

  void setForeach() { isForeach_ = true; }
  bool isForeach() const { return isForeach_; }

  void setCondition(const values::Value& a, const values::Value& b, const values::Value& c) override;
  void setSubRoutine(const values::Value& body) override;
  void run(PHPInterpretation& interpretation, const values::Value& context, Continuation callback) override;
  void resume(std::uint32_t step, values::Value value) override;

  void enumerateReferences(const values::ReferenceVisitor& visitor) const override;

 private:
  enum Step : std::uint32_t { kForeachBody, kForInit, kForCondition, kForBody, kForStep };

  void startForeachIteration();
  void startForCondition();
  void evaluateClause(const values::Value& clause, Step step);
  void report(values::Value value);

  bool isForeach_ = false;
  bool forEach2_ = false;
  // -- set while the statement's operands register; read by run
  values::Value fromVariable_;       // foreach collection; for: the initialisation
  values::Value keyVariable_;        // foreach key variable; for: the condition
  values::Value iterationVariable_;  // foreach value variable; for: the step
  values::Value subRoutine_;

  // -- the running loop (one step at a time)
  std::vector<values::Value> referenceKeys_;   // keys of a map collection, in key order
  std::vector<values::Value> referenceValue_;  // items of a list, or the map's members by key
  bool overMap_ = false;
  std::size_t index_ = 0;
  Continuation callback_;
  Trampoline trampoline_;
};

}  // namespace tovi::interpreter
