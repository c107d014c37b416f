#pragma once
// The operation table: one case per operation, with its target rule, its operands by position and the
// method of the object model it calls. Construction steps (the "create_" names) belong to the engine.

#include <span>

#include "frontend/parse_node.h"
#include "interpreter/continuation.h"
#include "interpreter/operation.h"
#include "values/script_function.h"
#include "values/value.h"

namespace tovi::interpreter {

class Control;
class PHPInterpretation;

struct OperationCall {
  PHPInterpretation& interpretation;
  Operation operation;
  // The node's context with return results opened; the control for the control operations.
  const values::Value& target;
  Control* control = nullptr;
  std::span<const values::Value> operands;
  values::PHPScriptFunction* lastCurrentFunctionContext = nullptr;
  values::PHPScriptFunction* preserveContext = nullptr;
  const frontend::ParseNode* node = nullptr;  // the node whose operation this is, for diagnostics

  // Operand n, or nothing past the end.
  values::Value operand(std::size_t n) const { return n < operands.size() ? operands[n] : values::Value(); }
};

enum class OperationOutcome : std::uint8_t {
  result,    // the value is the node's result (nothing included)
  noResult,  // the node's result stays the object created by the construction step
  later,     // the operation delivers through the continuation it was given
};

struct OperationResult {
  OperationOutcome outcome = OperationOutcome::noResult;
  values::Value value;
};

// True for "or_condition", "and_condition", "new_instance" and "call_script_function_sub".
bool deliversLater(Operation operation);
// True for the operations whose target is the control under construction.
bool targetsControl(Operation operation);

// Performs the operation. `later` is used only by the operations that deliver later.
OperationResult performOperation(const OperationCall& call, Continuation later);

}  // namespace tovi::interpreter
