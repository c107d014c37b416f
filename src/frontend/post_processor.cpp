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
static_assert(documents::kMaxPostProcessingRules <= 64);

class PostProcessor {
 public:
  PostProcessor(NodeArena& arena, const documents::PostProcessingDefinition& definition)
      : arena_(arena), rules_(definition.rules()), definition_(definition) {}

  // Copies of `nodes`. `rules` is this list's own set: a rule added by one node holds for its later
  // siblings too, and each node's children get a copy of the set as it stands then.
  std::span<ParseNode* const> process(std::span<ParseNode* const> nodes, RuleSet rules, bool parent_is_last) {
    std::span<ParseNode*> copies = arena_.newArray<ParseNode*>(nodes.size());
    std::copy(nodes.begin(), nodes.end(), copies.begin());
    for (RuleSet set = rules; set != 0; set &= set - 1) {
      const PostProcessingRule& rule = rules_[std::countr_zero(set)];
      if (rule.kind == RuleKind::kSwap && copies.size() == 2 && copies[0]->label == rule.from) {
        std::swap(copies[0], copies[1]);
      }
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
      const bool is_last = i + 1 == copies.size();
      ParseNode* copy = arena_.copyNode(*copies[i]);
      for (RuleSet set = rules; set != 0; set &= set - 1) {
        const PostProcessingRule& rule = rules_[std::countr_zero(set)];
        if (copy->label != rule.from) continue;
        if (rule.kind == RuleKind::kAllNodes ||
            (rule.kind == RuleKind::kLastNode && is_last && parent_is_last)) {
          copy->label = rule.to;
        }
      }
      for (int index : definition_.rulesFor(copy->label)) {
        if (index >= 0) rules |= RuleSet{1} << index;
      }
      copy->children = process(copy->children, rules, is_last);
      copies[i] = copy;
    }
    return copies;
  }

 private:
  NodeArena& arena_;
  const std::vector<PostProcessingRule>& rules_;
  const documents::PostProcessingDefinition& definition_;
};

}  // namespace

std::vector<ParseNode*> postProcess(std::span<ParseNode* const> nodes, NodeArena& arena,
                                    const documents::Documents& documents) {
  PostProcessor processor(arena, documents.postProcessing());
  std::span<ParseNode* const> copies = processor.process(nodes, 0, false);
  return {copies.begin(), copies.end()};
}

}  // namespace tovi::frontend
