#pragma once
// PHPLoopControl: the while loop. The condition is evaluated before every pass; the loop stops when it
// is false or when the body delivers a return result. Each pass continues in the continuation of the
// previous step, so a loop never blocks a thread and other chains run between its steps.

#include "interpreter/control.h"
#include "interpreter/trampoline.h"

namespace tovi::interpreter {

class PHPLoopControl final : public Control {
 public:
  explicit PHPLoopControl(values::Value context) : Control(std::move(context)) {}

  void setCondition(const values::Value& condition, const values::Value& subRoutine,
                    const values::Value&) override;
  void run(PHPInterpretation& interpretation, const values::Value& context, Continuation callback) override;
  void resume(std::uint32_t step, values::Value value) override;

  void enumerateReferences(const values::ReferenceVisitor& visitor) const override;

 private:
  enum Step : std::uint32_t { kCondition, kBody };
  void startCondition();
  void report(values::Value value);

  values::Value condition_;
  values::Value subRoutine_;
  Continuation callback_;
  Trampoline trampoline_;
};

}  // namespace tovi::interpreter
