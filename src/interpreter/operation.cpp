/*
 * Maps between operation names and the Operation enum through one name array built from the same
 * X-macro list as the enum. It also turns a definition's interned operation names into a lookup
 * table indexed by OperationId.
 */
#include "interpreter/operation.h"

#include <array>

namespace tovi::interpreter {

namespace {

// Index 0 is "null" and the rows follow in enum order, so kNames[i] is the name of Operation value
// i.
constexpr std::string_view kNames[] = {"null",
#define TOVI_OPERATION_NAME(name) #name,
                                       TOVI_INTERPRETER_OPERATIONS(TOVI_OPERATION_NAME)
#undef TOVI_OPERATION_NAME
};

}  // namespace

Operation operationNamed(std::string_view name) {
  // The search starts at 1, so "null" falls through to Operation::none just like an unknown name.
  for (std::size_t i = 1; i < std::size(kNames); ++i) {
    if (kNames[i] == name) return static_cast<Operation>(i);
  }
  return Operation::none;
}

std::string_view operationName(Operation operation) {
  return kNames[static_cast<std::size_t>(operation)];
}

std::vector<Operation> operationTable(const documents::InterpretationDefinition& definition) {
  // One slot per interned id, so every id of the definition maps to an Operation.
  std::vector<Operation> table(definition.operationCount(), Operation::none);
  for (std::size_t id = 0; id < table.size(); ++id) {
    table[id] = operationNamed(definition.operationName(static_cast<documents::OperationId>(id)));
  }
  return table;
}

}  // namespace tovi::interpreter
