/*
 * Linear search: an operation's id is its position in operation_names_, and an unknown name gives
 * kNoOperation.
 */
#include "documents/interpretation_definition.h"

namespace tovi::documents {

OperationId InterpretationDefinition::findOperation(std::string_view name) const {
  for (std::size_t i = 0; i < operation_names_.size(); ++i) {
    if (operation_names_[i] == name) return static_cast<OperationId>(i);
  }
  return kNoOperation;
}

}  // namespace tovi::documents
