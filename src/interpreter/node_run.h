#pragma once
// NodeRun: the run state of one evaluation of one node (the engine's per-node state). A node may be
// under evaluation several times at once (recursion, concurrent messages); each evaluation has its
// own NodeRun, which lives until its continuation has been called.
//
// The steps of the walk (execution_engine.cpp) are members; each asynchronous step resumes the run
// through a Continuation that names the step (`resume`).

#include <atomic>
#include <cstdint>
#include <vector>

#include "documents/interpretation_definition.h"
#include "frontend/parse_node.h"
#include "interpreter/continuation.h"
#include "interpreter/control.h"
#include "interpreter/evaluation_reference.h"
#include "interpreter/operation.h"
#include "interpreter/recycled_blocks.h"
#include "interpreter/small_vector.h"
#include "values/script_function.h"
#include "values/value.h"

namespace tovi::interpreter {

class PHPInterpretation;

class NodeRun final : public Resumable {
 public:
  // The built-in definition has at most three operands per entry; room for the adjustments.
  static constexpr std::size_t kMaxOperands = 6;

  NodeRun(PHPInterpretation& interpretation, const frontend::ParseNode& node,
          const documents::DefinitionEntry& entry);

  // One run state per evaluated node: blocks are reused per thread.
  static void* operator new(std::size_t size) { return RecycledBlocks<sizeof(NodeRun)>::allocate(size); }
  static void operator delete(void* pointer, std::size_t size) noexcept {
    RecycledBlocks<sizeof(NodeRun)>::free(pointer, size);
  }

  void resume(std::uint32_t step, values::Value value) override;

  // Starts the walk once the construction step has run.
  void start();

  void enumerateReferences(const values::ReferenceVisitor& visitor) const override;

  // -- set by `execute` before `start`, then owned by whichever thread runs the current step.
  // The interpretation, the control, the preserved context and the function context are borrowed:
  // from the run that waits for this one (a parent outlives every child it waits for), from the
  // control this run created, from this run's own context, or from `keepAlive`.
  PHPInterpretation* interpretation;
  const frontend::ParseNode& node;
  const documents::DefinitionEntry& entry;
  Operation function = Operation::none;
  values::Value context;  // changed by "set_context" operands (never after a fork in this definition)
  Control* control = nullptr;
  values::PHPScriptFunction* preserveContext = nullptr;
  values::PHPScriptFunction* lastCurrentFunctionContext = nullptr;
  Continuation callback;
  values::Ref<Control> createdControlOwner;  // the control this run created
  values::Ref<values::Managed> keepAlive;    // owner of the borrowed arguments of a run without parent
  bool createdControl = false;
  bool reverseArrayAfter = false;         // "post_function" "reverse_array"
  bool calledAtOnce = false;              // a chain start whose value the caller calls at once
  values::Value callFunctionResultOuter;  // the created object, then the operation's result

 private:
  enum StepKind : std::uint32_t {
    kOperandResult = 1,
    kOperandResultForked,
    kStatementResult,
    kControlReport,
    kOperationResult,
    kContinuationResult,
  };
  static std::uint32_t step(StepKind kind, std::uint32_t index) { return kind << 16 | index; }

  // The operand list handed to an operation, with room for the adjustments.
  struct Operands {
    values::Value items[kMaxOperands];
    std::size_t count = 0;
    void push(values::Value value) {
      if (count < kMaxOperands) items[count++] = std::move(value);
    }
    void insert(std::size_t position, values::Value value);
  };

  // Operand walk (mainIterationCallback) and join.
  void operandStep(std::uint32_t index);
  void storeOperand(std::uint32_t index, values::Value value);
  values::Value accessBaseForUndefined(std::uint32_t index, const values::PHPVariableReference& reference);
  bool callFollows(std::uint32_t index) const;
  bool callFollowsAtOnce(std::uint32_t index) const;
  values::Value missingMember(std::uint32_t index, const values::Value& found) const;
  void join();
  // mainContinueCallback
  void continueWithOperands(Operands& operands);
  // Statement-list walk (iterationCallbackOuter)
  void walkStatements(std::size_t from);
  void statementDelivered(std::size_t index, values::Value result);
  void finishWalk();
  // Operation call (mainFunctionCallback)
  void callOperation(Operands& operands);
  void afterOperation();
  void finishWithResult();
  // Result delivery (mainResultsCallback, callbackWrapOuter)
  void deliver(values::Value result);
  void applyContinuation(std::size_t index);

  // -- operand walk: count of branches still running, values by operand index
  std::atomic<int> count_{0};
  // Set by the first fork, before the forked branch is posted; only that branch or the one that
  // posted it reads it afterwards.
  std::atomic<bool> forked_{false};
  values::Value operandValues_[kMaxOperands];
  SmallVector<values::Ref<PHPScriptEvaluationReference>, 2> subContextCallback_;

  // -- statement-list walk
  SmallVector<values::Value, 2> collected_;
  std::atomic<std::uint8_t> walkState_{0};

  // -- continuations of the result
  values::Value convertedResult_;
  // The missing member this node's value came from, when a call continues the result ("$e->nosuch()").
  values::Value missingMemberForCall_;
  // A call that ends this chain (an operand or a continuation) delivered nothing.
  std::atomic<bool> callDeliveredNothing_{false};
  SmallVector<values::Value, 1> continuationResults_;
};

}  // namespace tovi::interpreter
