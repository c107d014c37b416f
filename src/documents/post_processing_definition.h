#pragma once
// The post-processing definition: rules that rename the last links of assignment-target chains so the
// interpreter evaluates them as references. A label brings up to three rules, under the keys label,
// label + "_2" and label + "_3".

#include <array>
#include <string>
#include <vector>

#include "documents/labels.h"

namespace tovi::documents {

enum class RuleKind : std::uint8_t {
  kLastNode,  // "last_node": rename along the chain of last children
  kAllNodes,  // "all_nodes": rename every node below
  kSwap,      // "swap": reverse a two-node sibling list whose first node has label `from`
};

// The post-processor keeps the rules in force for a sibling list as a 64-bit set of rule indices.
inline constexpr std::size_t kMaxPostProcessingRules = 64;

struct PostProcessingRule {
  std::string key;
  RuleKind kind = RuleKind::kLastNode;
  LabelId from = kNoLabel;
  LabelId to = kNoLabel;  // kNoLabel for kSwap
};

class PostProcessingDefinition {
 public:
  // Rules in document order; a rule's index identifies it (the set of rules in force is a set of indices).
  const std::vector<PostProcessingRule>& rules() const { return rules_; }
  // Indices of the rules under label, label + "_2", label + "_3" (-1 where the key is absent).
  std::array<int, 3> rulesFor(LabelId label) const {
    return label < by_label_.size() ? by_label_[label] : std::array<int, 3>{-1, -1, -1};
  }

 private:
  friend class DocumentLoader;
  std::vector<PostProcessingRule> rules_;
  std::vector<std::array<int, 3>> by_label_;  // index == label id
};

}  // namespace tovi::documents
