#pragma once
// The parse node: what the parser builds, post-processing renames and annotation completes, and what
// the interpreter reads for the rest of the run. A file's nodes live in one NodeArena.
//
// A file has about one node per character of its text, so the node is kept small: what only some
// nodes have (a leaf's value, the operands and their markers, more than one child) lives out of line
// in the arena.

#include <atomic>
#include <cassert>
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
class NodeArena;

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

// A node's variable references and the interpreter's markers for them, in one arena allocation: the
// designated children follow this header. The variables they stand for are an array that all nodes
// with the same variables share (nodes of one label mostly have the same).
class alignas(ParseNode*) VariableReferenceList {
 public:
  VariableReferenceList(const documents::VariableSpec* const* variables, std::uint32_t count)
      : count_(count), variables_(variables) {}

  std::size_t size() const { return count_; }
  VariableReference operator[](std::size_t index) const { return {variables_[index], children()[index]}; }
  std::span<ParseNode*> children() { return {reinterpret_cast<ParseNode**>(this + 1), count_}; }
  std::span<ParseNode* const> children() const {
    return {reinterpret_cast<ParseNode* const*>(this + 1), count_};
  }

  // "containsSetContext" of each entry, two bits per entry (bit 0: set, bit 1: its value is 1);
  // entries past the 16th share the marker of the 16th. Several workers write it at once.
  mutable std::atomic<std::uint32_t> contains_set_context{0};

 private:
  std::uint32_t count_;
  const documents::VariableSpec* const* variables_;
};
static_assert(sizeof(VariableReferenceList) % alignof(ParseNode*) == 0);

// "variable_references" of a node, entries by value.
class VariableReferences {
 public:
  VariableReferences() = default;
  explicit VariableReferences(const VariableReferenceList* list) : list_(list) {}

  std::size_t size() const { return list_ ? list_->size() : 0; }
  bool empty() const { return size() == 0; }
  VariableReference operator[](std::size_t index) const { return (*list_)[index]; }

 private:
  const VariableReferenceList* list_ = nullptr;
};

// The children of a node that has variable references are in an array that begins with them.
struct ChildArrayHeader {
  const VariableReferenceList* references = nullptr;
};

struct ParseNode {
  // -- written by the parser; post-processing renames. Positions are UTF-16 code-unit indices into
  //    the file's preprocessed text; the program node has none (kNoPosition).
  LabelId label = documents::kNoLabel;

 private:
  std::uint16_t flags_ = 0;

 public:
  std::int32_t start_index = kNoPosition;
  std::int32_t stop_index = kNoPosition;

 private:
  std::uint32_t child_count_ = 0;
  // One word for what only some nodes have: a leaf's value (kHasText); the children, after a
  // ChildArrayHeader (kHeaded); or else the single child itself, or an array of the children.
  union {
    const TextValue* text;
    ParseNode* one;
    ParseNode* const* many;
  } slot_{nullptr};

 public:
  // -- run-time member of the interpreter; several workers write it at once, so it is atomic.
  // "variableValueAlt": the first result of this node in a statement-list walk (set once).
  mutable std::atomic<NodeRuntimeValue*> variable_value_alt{nullptr};

  ParseNode() = default;
  ParseNode(LabelId node_label, std::int32_t start, std::int32_t stop)
      : label(node_label), start_index(start), stop_index(stop) {}
  ParseNode(const ParseNode&) = delete;
  ParseNode& operator=(const ParseNode&) = delete;
  ~ParseNode() { delete variable_value_alt.load(std::memory_order_acquire); }

  // "sub_parse_objects", in text order.
  std::span<ParseNode* const> children() const {
    if (!(flags_ & kHeaded) && child_count_ == 1) return {&slot_.one, 1};
    if (flags_ & kHasText) return {};
    return {slot_.many, child_count_};
  }
  // A single child is copied into the node; a longer array, which must live as long as the tree, is
  // referred to. The array the node has may be passed back shortened (compacted in place), and a leaf
  // may be given no children.
  void setChildren(std::span<ParseNode* const> children) {
    if (flags_ & kHasText) {  // a leaf keeps its value
      assert(children.empty());
      return;
    }
    const bool same_array = (flags_ & kHeaded) && children.data() == slot_.many;
    assert(same_array || !(flags_ & kHeaded) || header().references == nullptr);
    child_count_ = static_cast<std::uint32_t>(children.size());
    if (same_array) return;
    flags_ &= static_cast<std::uint16_t>(~kHeaded);
    if (children.size() == 1) {
      slot_.one = children[0];
    } else {
      slot_.many = children.data();
    }
  }
  bool hasChildren() const { return child_count_ != 0; }

  // -- written by annotation, immutable afterwards (read by every interpreter thread without locks)

  // "text_value", set on nodes without children.
  const TextValue& textValue() const { return (flags_ & kHasText) ? *slot_.text : kNoTextValue; }
  bool hasTextValue() const { return !std::holds_alternative<std::monostate>(textValue()); }

  // "variable_references", on nodes with children.
  VariableReferences variableReferences() const {
    if (!(flags_ & kHeaded)) return {};
    return VariableReferences(header().references);
  }
  // The markers of variableReferences(); only on a node that has variable references.
  std::atomic<std::uint32_t>& containsSetContext() const {
    assert((flags_ & kHeaded) && header().references != nullptr);
    return header().references->contains_set_context;
  }

  // "containsIdentifier": an "Identifier" node lies below this one.
  bool containsIdentifier() const { return (flags_ & kContainsIdentifier) != 0; }
  void setContainsIdentifier() { flags_ |= kContainsIdentifier; }

 private:
  friend class NodeArena;  // allocates the arrays and annotations

  static constexpr std::uint16_t kHasText = 1;
  static constexpr std::uint16_t kContainsIdentifier = 2;
  static constexpr std::uint16_t kHeaded = 4;
  static inline const TextValue kNoTextValue{};

  const ChildArrayHeader& header() const {
    return *(reinterpret_cast<const ChildArrayHeader*>(slot_.many) - 1);
  }
  ChildArrayHeader& header() {
    return *(reinterpret_cast<ChildArrayHeader*>(const_cast<ParseNode**>(slot_.many)) - 1);
  }

  void setTextValue(const TextValue* text) {
    assert(child_count_ == 0 && !(flags_ & kHeaded));
    slot_.text = text;
    flags_ |= kHasText;
  }
  // `children` follow a ChildArrayHeader.
  void setHeadedChildren(std::span<ParseNode* const> children) {
    slot_.many = children.data();
    child_count_ = static_cast<std::uint32_t>(children.size());
    flags_ |= kHeaded;
  }
};
static_assert(sizeof(void*) != 8 || sizeof(ParseNode) == 32, "a file has about one node per character");

}  // namespace tovi::frontend
