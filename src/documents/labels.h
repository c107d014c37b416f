#pragma once
// Labels are the state names of the grammar, which double as parse-node labels and as keys of the
// interpretation definition. They are interned once per process to small ids so that the parser, the
// post-processor and the interpreter compare and dispatch by id; dispatch by id behaves exactly like
// comparing the names as text.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovi::documents {

using LabelId = std::uint16_t;
inline constexpr LabelId kNoLabel = std::numeric_limits<LabelId>::max();

// Grammar states get the ids 0 .. stateCount-1 in document order; names that only the interpretation
// definition or the post-processing definition use ("IdentifierReferenceIgnore", "Array", ...) follow.
// Immutable once loaded.
class Labels {
 public:
  // kNoLabel when no document uses the name.
  LabelId find(std::string_view name) const;
  const std::string& name(LabelId id) const { return names_[id]; }
  std::size_t size() const { return names_.size(); }

  // Used while loading only.
  LabelId intern(std::string_view name);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::vector<std::string> names_;
  std::unordered_map<std::string, LabelId, Hash, std::equal_to<>> ids_;
};

}  // namespace tovi::documents
