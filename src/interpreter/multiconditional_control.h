#pragma once
// PHPMulticonditionalControl: if / else if / else. Every condition was evaluated as an operand, in
// source order, before `run`; `run` only reads them and evaluates the first branch whose condition
// holds (or the else branch).

#include <mutex>
#include <vector>

#include "interpreter/control.h"

namespace tovi::interpreter {

class PHPMulticonditionalControl final : public Control {
 public:
  explicit PHPMulticonditionalControl(values::Value context) : Control(std::move(context)) {}

  // "if (c) {B}" and "else if (c) {B}". A condition that evaluated to nothing was left out of the
  // operands, so the body arrives in its place: such a branch counts as false.
  void setCondition(const values::Value& condition, const values::Value& subRoutine,
                    const values::Value&) override;
  void setElseCondition(const values::Value& subRoutine) override;
  void run(PHPInterpretation& interpretation, const values::Value& context, Continuation callback) override;

  void enumerateReferences(const values::ReferenceVisitor& visitor) const override;

 private:
  struct Branch {
    bool hasCondition;
    values::Value condition;
    values::Value subRoutine;
  };

  // -- guarded by mutex_ while branches register; read-only once run starts
  mutable std::mutex mutex_;
  std::vector<Branch> subRoutines_;  // in order of registration: last branch first
};

}  // namespace tovi::interpreter
