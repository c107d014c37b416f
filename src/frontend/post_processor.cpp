/*
 * Renames nodes of parsed trees by the documents' post-processing rules, walking each sibling list
 * depth first. A node's label adds rules, as bits of a 64-bit set of rule indices, and these then
 * hold for its later siblings and all their descendants. Within a list, swap rules may first
 * exchange a two-node list, and then renaming rules change labels node by node. In copy mode each
 * node is copied into the arena before it changes; in in-place mode the nodes themselves change.
 */
#include "frontend/post_processor.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace tovi::frontend {
namespace {

using documents::PostProcessingRule;
using documents::RuleKind;

// The rules in force for one sibling list, as a set of rule indices; applied in document order.
using RuleSet = std::uint64_t;
// Each rule index must fit one bit of RuleSet.
static_assert(documents::kMaxPostProcessingRules <= 64);

class PostProcessor {
 public:
  enum class Mode { kCopy, kInPlace };

  PostProcessor(NodeArena& arena, const documents::PostProcessingDefinition& definition, Mode mode)
      : arena_(arena), rules_(definition.rules()), definition_(definition), mode_(mode) {}

  // The processed list. `rules` is this list's own set: a rule added by one node holds for its later
  // siblings too, and each node's children get a copy of the set as it stands then.
  std::span<ParseNode* const> process(std::span<ParseNode* const> nodes, RuleSet rules, bool parent_is_last) {
    std::span<ParseNode*> list;
    // A list that a swap rule could reorder gets its own array, so the caller's child array keeps
    // its order; in copy mode every list gets one.
    if (mode_ == Mode::kCopy || needsSwap(nodes, rules)) {
      list = arena_.newArray<ParseNode*>(nodes.size());
      std::copy(nodes.begin(), nodes.end(), list.begin());
    } else {
      list = {const_cast<ParseNode**>(nodes.data()), nodes.size()};  // our own tree: safe to change
    }
    // Visits the set bits lowest first, so rules apply in index order: set &= set - 1 clears the
    // lowest bit, so 0b101 yields rule 0, then 0b100 yields rule 2, then 0 ends the loop.
    for (RuleSet set = rules; set != 0; set &= set - 1) {
      const PostProcessingRule& rule = rules_[std::countr_zero(set)];
      // Each swap rule checks the first node's label as it stands after the swaps of earlier
      // rules.
      if (rule.kind == RuleKind::kSwap && list.size() == 2 && list[0]->label == rule.from) {
        std::swap(list[0], list[1]);
      }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      const bool is_last = i + 1 == list.size();
      ParseNode* node = mode_ == Mode::kCopy ? arena_.copyNode(*list[i]) : list[i];
      for (RuleSet set = rules; set != 0; set &= set - 1) {
        const PostProcessingRule& rule = rules_[std::countr_zero(set)];
        // Renames apply in index order to the current label, so a rule renaming A to B lets a
        // later rule from B fire on the same node.
        if (node->label != rule.from) continue;
        if (rule.kind == RuleKind::kAllNodes ||
            (rule.kind == RuleKind::kLastNode && is_last && parent_is_last)) {
          node->label = rule.to;
        }
      }
      // The rules added are those of the label after renaming. They go into `rules`, which later
      // siblings keep using, while the children receive them by value.
      for (int index : definition_.rulesFor(node->label)) {
        if (index >= 0) rules |= RuleSet{1} << index;
      }
      node->setChildren(process(node->children(), rules, is_last));
      list[i] = node;
    }
    return list;
  }

 private:
  bool needsSwap(std::span<ParseNode* const> nodes, RuleSet rules) const {
    if (nodes.size() != 2) return false;
    for (RuleSet set = rules; set != 0; set &= set - 1) {
      if (rules_[std::countr_zero(set)].kind == RuleKind::kSwap) return true;
    }
    return false;
  }

  NodeArena& arena_;
  const std::vector<PostProcessingRule>& rules_;
  const documents::PostProcessingDefinition& definition_;
  Mode mode_;
};

}  // namespace

std::vector<ParseNode*> postProcess(std::span<ParseNode* const> nodes, NodeArena& arena,
                                    const documents::Documents& documents) {
  PostProcessor processor(arena, documents.postProcessing(), PostProcessor::Mode::kCopy);
  std::span<ParseNode* const> copies = processor.process(nodes, 0, false);
  return {copies.begin(), copies.end()};
}

std::vector<ParseNode*> postProcessInPlace(std::span<ParseNode* const> nodes, NodeArena& arena,
                                           const documents::Documents& documents) {
  PostProcessor processor(arena, documents.postProcessing(), PostProcessor::Mode::kInPlace);
  // The top-level pointers are copied into a local vector so the caller's span is never written.
  // The result may point into that vector, so it is copied out before returning.
  std::vector<ParseNode*> list(nodes.begin(), nodes.end());
  std::span<ParseNode* const> processed = processor.process(list, 0, false);
  return {processed.begin(), processed.end()};
}

}  // namespace tovi::frontend
