#pragma once
// Allocation for one tree's nodes and their arrays. A tree lives as long as the program, so nothing is
// freed one by one: everything goes when the arena goes.

#include <cstddef>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "frontend/parse_node.h"

namespace tovi::frontend {

class NodeArena {
 public:
  NodeArena();
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  ~NodeArena();

  ParseNode* newNode(LabelId label, std::int32_t start_index, std::int32_t stop_index);
  // A copy of the parser's members only (label, span, children); annotation is not copied.
  ParseNode* copyNode(const ParseNode& node);
  // Gives the node `count` children, to be filled in: held in the node for one, else in an array
  // with room for the node's variable references before it.
  std::span<ParseNode*> newChildren(ParseNode& node, std::size_t count);

  // Annotations, kept by the arena for the node.
  void setTextValue(ParseNode& node, TextValue value);
  // A value this arena keeps, for any number of nodes to share: values are immutable once set.
  const TextValue* keepTextValue(TextValue value);
  void setTextValue(ParseNode& node, const TextValue* kept);
  // The variable references of a node: `variables[i]` and the child `children[i]`. The variables must
  // live as long as the arena, as those of keepVariables do, which any number of nodes may share.
  // Nothing is stored for no children.
  void setVariableReferences(ParseNode& node, const documents::VariableSpec* const* variables,
                             std::span<ParseNode* const> children);
  const documents::VariableSpec* const* keepVariables(
      std::span<const documents::VariableSpec* const> variables);

  // Plain arrays (children given with setChildren, shared variables). Only trivially destructible
  // element types.
  template <typename T>
  std::span<T> newArray(std::size_t count) {
    static_assert(std::is_trivially_destructible_v<T>);
    if (count == 0) return {};
    T* data = static_cast<T*>(allocateBytes(count * sizeof(T), alignof(T)));
    for (std::size_t i = 0; i < count; ++i) new (data + i) T();
    return {data, count};
  }
  template <typename T>
  std::span<const T> copyArray(std::span<const T> items) {
    std::span<T> copy = newArray<T>(items.size());
    std::copy(items.begin(), items.end(), copy.begin());
    return copy;
  }
  std::span<ParseNode* const> copyChildren(std::span<ParseNode* const> children) {
    return copyArray<ParseNode*>(children);
  }

  std::size_t nodeCount() const { return node_count_; }
  // Whether the node was made by this arena (for telling which file a node comes from).
  bool holds(const ParseNode* node) const;

 private:
  // Memory comes in blocks of one size, a little below the parser's child-list chunks (and a third of
  // its node chunks), so that the blocks fill the holes the parser leaves when its chunks are freed
  // while its nodes are converted. Nodes are not trivially destructible (run-time members), so they
  // live in blocks that the arena destroys, apart from the plain arrays.
  static constexpr std::size_t kBlockBytes = 16 * 1024 - 64;
  static constexpr std::size_t kNodesPerBlock = kBlockBytes / sizeof(ParseNode);
  struct Block;
  ParseNode* allocateNode();
  std::span<ParseNode*> newHeadedArray(std::size_t count);
  void* allocateBytes(std::size_t size, std::size_t alignment);

  std::vector<std::unique_ptr<std::byte[]>> byte_blocks_;  // for the arrays
  std::byte* next_byte_ = nullptr;
  std::size_t bytes_left_ = 0;
  std::deque<TextValue> text_values_;  // leaf values, which own their texts
  std::vector<std::unique_ptr<Block>> blocks_;
  std::size_t used_in_last_block_ = kNodesPerBlock;
  std::size_t node_count_ = 0;
};

}  // namespace tovi::frontend
