/*
 * Owns the parse nodes and what hangs off them. Nodes are constructed in place in fixed blocks of
 * kNodesPerBlock, child arrays and variable reference lists are bump-allocated from byte blocks,
 * and text values are kept in text_values_. Only nodes have their destructors run, in the arena's
 * destructor; the byte blocks are simply freed.
 */
#include "frontend/node_arena.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace tovi::frontend {

struct NodeArena::Block {
  // Raw, suitably aligned storage; nodes come into being only through placement new in newNode.
  alignas(ParseNode) std::byte storage[kNodesPerBlock * sizeof(ParseNode)];
  // std::launder is needed because the pointer comes from byte storage holding objects made by
  // placement new.
  ParseNode* at(std::size_t index) { return std::launder(reinterpret_cast<ParseNode*>(storage)) + index; }
};

NodeArena::NodeArena() = default;

NodeArena::~NodeArena() {
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    // Every block but the last is full, so counting the last one by used_in_last_block_ reaches
    // each constructed node exactly once.
    const std::size_t used = b + 1 == blocks_.size() ? used_in_last_block_ : kNodesPerBlock;
    for (std::size_t i = 0; i < used; ++i) blocks_[b]->at(i)->~ParseNode();
  }
}

bool NodeArena::holds(const ParseNode* node) const {
  const auto address = reinterpret_cast<std::uintptr_t>(node);
  // Only node blocks are searched, so an address inside a byte block gives false.
  for (const auto& block : blocks_) {
    const auto first = reinterpret_cast<std::uintptr_t>(block->storage);
    if (address >= first && address < first + sizeof(block->storage)) return true;
  }
  return false;
}

ParseNode* NodeArena::allocateNode() {
  // A fresh block is made when the last is full; with no block yet, used_in_last_block_ must equal
  // kNodesPerBlock.
  if (used_in_last_block_ == kNodesPerBlock) {
    blocks_.push_back(std::unique_ptr<Block>(new Block));  // storage left uninitialised
    used_in_last_block_ = 0;
  }
  ++node_count_;
  return blocks_.back()->at(used_in_last_block_++);
}

void* NodeArena::allocateBytes(std::size_t size, std::size_t alignment) {
  // Padding aligns the next free byte: at an address 3 past a multiple of 8, with alignment 8, the
  // padding is 5.
  const auto misalignment = reinterpret_cast<std::uintptr_t>(next_byte_) % alignment;
  std::size_t padding = misalignment == 0 ? 0 : alignment - misalignment;
  if (padding + size > bytes_left_) {
    if (size > kBlockBytes / 4) {  // a large array gets a block of its own
      // The current block keeps its free bytes for later, smaller requests.
      byte_blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
      return byte_blocks_.back().get();
    }
    byte_blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockBytes));
    next_byte_ = byte_blocks_.back().get();
    bytes_left_ = kBlockBytes;
    padding = 0;
  }
  std::byte* result = next_byte_ + padding;
  next_byte_ = result + size;
  bytes_left_ -= padding + size;
  return result;
}

ParseNode* NodeArena::newNode(LabelId label, std::int32_t start_index, std::int32_t stop_index) {
  return new (allocateNode()) ParseNode(label, start_index, stop_index);
}

ParseNode* NodeArena::copyNode(const ParseNode& node) {
  ParseNode* copy = newNode(node.label, node.start_index, node.stop_index);
  copy->setChildren(node.children());
  return copy;
}

std::span<ParseNode*> NodeArena::newChildren(ParseNode& node, std::size_t count) {
  if (count == 0) {
    node.setChildren({});
    return {};
  }
  if (count == 1) {
    ParseNode* const none = nullptr;
    // A single child sits in the node's own slot_.one, so the returned span points into the node
    // and uses no arena bytes.
    node.setChildren({&none, 1});
    return {&node.slot_.one, 1};
  }
  node.setHeadedChildren(newHeadedArray(count));
  return {const_cast<ParseNode**>(node.slot_.many), count};
}

std::span<ParseNode*> NodeArena::newHeadedArray(std::size_t count) {
  // The pointers follow the header directly, so the header's size must keep them aligned.
  static_assert(sizeof(ChildArrayHeader) % alignof(ParseNode*) == 0);
  void* memory =
      allocateBytes(sizeof(ChildArrayHeader) + count * sizeof(ParseNode*), alignof(ChildArrayHeader));
  auto* header = new (memory) ChildArrayHeader();
  auto* children = reinterpret_cast<ParseNode**>(header + 1);
  for (std::size_t i = 0; i < count; ++i) new (children + i) ParseNode*(nullptr);
  return {children, count};
}

void NodeArena::setTextValue(ParseNode& node, TextValue value) {
  node.setTextValue(keepTextValue(std::move(value)));
}

const TextValue* NodeArena::keepTextValue(TextValue value) {
  return &text_values_.emplace_back(std::move(value));
}

void NodeArena::setTextValue(ParseNode& node, const TextValue* kept) {
  node.setTextValue(kept);
}

void NodeArena::setVariableReferences(ParseNode& node, const documents::VariableSpec* const* variables,
                                      std::span<ParseNode* const> children) {
  // No children means no list, and the node is left untouched.
  if (children.empty()) return;
  void* memory =
      allocateBytes(sizeof(VariableReferenceList) + children.size_bytes(), alignof(VariableReferenceList));
  auto* list = new (memory) VariableReferenceList(variables, static_cast<std::uint32_t>(children.size()));
  std::span<ParseNode*> designated = list->children();
  for (std::size_t i = 0; i < children.size(); ++i) new (&designated[i]) ParseNode*(children[i]);
  // The reference list hangs off the header, so children not yet in a headed array are moved into
  // one first.
  if (!(node.flags_ & ParseNode::kHeaded)) {
    // A single child, or an array from elsewhere: the children move to an array with a header.
    const std::span<ParseNode* const> current = node.children();
    const std::span<ParseNode*> moved = newHeadedArray(current.size());
    std::copy(current.begin(), current.end(), moved.begin());
    node.setHeadedChildren(moved);
  }
  node.header().references = list;
}

const documents::VariableSpec* const* NodeArena::keepVariables(
    std::span<const documents::VariableSpec* const> variables) {
  return copyArray<const documents::VariableSpec*>(variables).data();
}

}  // namespace tovi::frontend
