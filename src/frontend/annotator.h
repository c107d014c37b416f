#pragma once
// Annotation prepares a post-processed file tree for the interpreter: the operands that the
// interpretation definition names resolved to child nodes ("variable_references"), every leaf's value
// ("text_value") and the "containsIdentifier" marks. Runs once per file tree; afterwards the tree is
// only read. The children grouped by label ("sub_parse_objects_dict") are not stored: only the operand
// lookup needs them, and it reads them off the children.

#include <map>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "documents/documents.h"
#include "frontend/node_arena.h"

namespace tovi::frontend {

class Annotator {
 public:
  // `source` is the file's preprocessed text (positions index it); `arena` holds the file's nodes.
  Annotator(std::u16string_view source, NodeArena& arena,
            const documents::Documents& documents = documents::builtInDocuments());

  // Both passes on a file tree: assignDictValues, then containsIdentifier.
  void annotate(ParseNode& root);

  // Annotates the node and its whole subtree in place.
  void assignDictValues(ParseNode& node);
  // Given a list, annotates its first node only.
  void assignDictValues(std::span<ParseNode* const> nodes);

  // Marks every node with an "Identifier" node below it; returns whether `node` is marked.
  bool containsIdentifier(ParseNode& node);

  // The leaf value of the text from `start` up to `stop`, stored in the node; a node that has a value
  // keeps it.
  const TextValue& getText(std::int32_t start, std::int32_t stop, bool is_string, ParseNode& node);

 private:
  void resolveVariables(ParseNode& node);

  // Leaf values compare equal when they are the same alternative with the same value; a number equals
  // only the same bits (0 and -0 stay apart).
  struct SameValue {
    bool operator()(const TextValue* a, const TextValue* b) const;
  };
  struct ValueHash {
    std::size_t operator()(const TextValue* value) const;
  };

  std::u16string_view source_;
  NodeArena& arena_;
  // The leaf values stored so far: leaves with equal values share one (names and numbers recur).
  std::unordered_set<const TextValue*, ValueHash, SameValue> values_;
  // The arrays of variables stored so far, by their variables.
  std::map<std::vector<const documents::VariableSpec*>, const documents::VariableSpec* const*>
      shared_variables_;
  std::vector<const documents::VariableSpec*> variables_scratch_;
  std::vector<ParseNode*> children_scratch_;
  const documents::Documents& documents_;
  LabelId identifier_;
  LabelId string_labels_[4];  // leaves whose text stays text: StringContent, Identifier, AccessFlag,
                              // ObjectDefinition
};

// One group of "sub_parse_objects_dict": the children with one label, in child order.
struct ChildGroup {
  LabelId label = documents::kNoLabel;
  std::vector<ParseNode*> nodes;
};

// "sub_parse_objects_dict" of a node: a group per label, in the order the labels first occur among
// the children. Empty for a node without children.
std::vector<ChildGroup> childGroups(const ParseNode& node);

// The children with this label, in child order.
std::vector<ParseNode*> childrenWithLabel(const ParseNode& node, LabelId label);

// The child that a variables entry designates: for the first of `labels` that occurs among the node's
// children, that label's child number `offset`. Nothing when the node has no children, none of the
// labels occurs, or the offset lies beyond that label's children.
ParseNode* getSubParseObject(const ParseNode& node, std::span<const LabelId> labels, int offset);

// Number conversion of leaf texts: "true" gives true; "false" and "undefined" give false; another text
// gives the value of its leading decimal literal (0 without one); numbers and booleans stay; anything
// else gives 0.
TextValue makeIntoNumber(const TextValue& value);

// The value of the decimal literal that begins `text` after optional white space (optional sign,
// digits, optional fraction and exponent), or 0 when it does not begin with one.
double leadingDecimalValue(std::u16string_view text);

}  // namespace tovi::frontend
