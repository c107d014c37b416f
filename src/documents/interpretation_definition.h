#pragma once
// The interpretation definition: for every label, the operation that evaluates a node and the children
// that supply its operands. The front end resolves the operands once while annotating a tree; the
// interpreter dispatches on `operation` and reads the entry flags.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "documents/labels.h"

namespace tovi::documents {

using OperationId = std::uint16_t;

// One operand ("variables" item).
struct VariableSpec {
  // "non_terminal": the first label in this order that occurs among the children supplies the operand.
  std::vector<LabelId> non_terminals;
  bool non_terminal_is_list = false;  // written as a list in the document
  int offset = 0;                     // "offset": which child of that label, from 0
  bool parse = false;                 // "parse": evaluate the child instead of taking its leaf value
  bool opt = false;                   // "opt"
  bool set_context = false;           // "set_context"
  bool sub_context = false;           // "sub_context" present (its value does not matter)
  const nlohmann::ordered_json* json = nullptr;  // the item as written, copied into "variable_references"
};

struct Switch {
  LabelId non_terminal = kNoLabel;
  LabelId sub_parse = kNoLabel;
};

struct DefinitionEntry {
  LabelId label = kNoLabel;
  std::string operation_name;  // "function"; "null" means the node passes on what its children produce
  OperationId operation = 0;   // interned `operation_name`, see InterpretationDefinition::operationName
  std::vector<VariableSpec> variables;
  bool preserve_context = false;
  bool parent_context = false;
  bool set_context_sub = false;
  bool wrap_values = false;
  bool ignore_empty = false;
  bool exception = false;
  std::vector<Switch> switches;
  std::string post_function;                     // empty when absent
  std::string set_post_function;                 // empty when absent
  const nlohmann::ordered_json* json = nullptr;  // the entry as written
};

class InterpretationDefinition {
 public:
  // nullptr when the label has no entry (such a node passes its single child through).
  const DefinitionEntry* entry(LabelId label) const {
    return label < by_label_.size() ? by_label_[label] : nullptr;
  }
  // Entries in document order.
  const std::vector<DefinitionEntry>& entries() const { return entries_; }
  // The whole document, as the interpretation receives it.
  const nlohmann::ordered_json& json() const { return json_; }

  // Operation names interned in order of first use; kNoOperation when the document never names it.
  static constexpr OperationId kNoOperation = 0xFFFF;
  OperationId findOperation(std::string_view name) const;
  const std::string& operationName(OperationId id) const { return operation_names_[id]; }
  std::size_t operationCount() const { return operation_names_.size(); }

 private:
  friend class DocumentLoader;
  nlohmann::ordered_json json_;
  std::vector<DefinitionEntry> entries_;
  std::vector<const DefinitionEntry*> by_label_;  // index == label id
  std::vector<std::string> operation_names_;
};

}  // namespace tovi::documents
