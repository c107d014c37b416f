#pragma once
// The parse node: what the parser builds, post-processing renames and annotation completes, and what
// the interpreter reads for the rest of the run. A file's nodes live in one NodeArena.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "documents/interpretation_definition.h"
#include "documents/labels.h"

namespace tovi::frontend {

using documents::LabelId;

// Leaf value ("text_value"): not set (std::monostate), a text, a number, a boolean or the null value.
using TextValue = std::variant<std::monostate, std::u16string, double, bool, std::nullptr_t>;

inline constexpr std::int32_t kNoPosition = -1;

struct ParseNode;

// A value the interpreter caches on a node ("variableValueAlt"); the node owns it and deletes it when
// the tree goes.
class NodeRuntimeValue {
 public:
  virtual ~NodeRuntimeValue() = default;
};

// One entry of "variable_references": the definition's variable and the child it designates.
struct VariableReference {
  const documents::VariableSpec* variable = nullptr;  // its `json` is the entry as written
  ParseNode* sub_parse_object = nullptr;
};

struct ParseNode {
  // -- written by the parser; post-processing writes renamed copies. Positions are UTF-16 code-unit
  //    indices into the file's preprocessed text; the program node has none (kNoPosition).
  LabelId label = documents::kNoLabel;
  std::int32_t start_index = kNoPosition;
  std::int32_t stop_index = kNoPosition;
  std::span<ParseNode* const> children;  // "sub_parse_objects", in text order

  // -- written by annotation, immutable afterwards (read by every interpreter thread without locks)
  const documents::DefinitionEntry* entry = nullptr;       // the label's definition entry, if it has one
  std::span<const VariableReference> variable_references;  // on nodes with children
  TextValue text_value;                                    // on nodes without children
  bool contains_identifier = false;                        // "containsIdentifier"

  // -- run-time members of the interpreter; several workers write them at once, so they are atomic.
  // "containsSetContext" of each entry of variable_references, two bits per entry (bit 0: set,
  // bit 1: its value is 1); entries past the 16th share the marker of the 16th.
  mutable std::atomic<std::uint32_t> contains_set_context{0};
  // "variableValueAlt": the first result of this node in a statement-list walk (set once).
  mutable std::atomic<NodeRuntimeValue*> variable_value_alt{nullptr};

  ParseNode() = default;
  ParseNode(const ParseNode&) = delete;
  ParseNode& operator=(const ParseNode&) = delete;
  ~ParseNode() { delete variable_value_alt.load(std::memory_order_acquire); }

  bool hasChildren() const { return !children.empty(); }
  bool hasTextValue() const { return !std::holds_alternative<std::monostate>(text_value); }
};

}  // namespace tovi::frontend
