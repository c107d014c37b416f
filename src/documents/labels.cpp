/*
 * Maps names to dense ids; interning appends each new name, so ids run from 0 in order of first
 * use.
 */
#include "documents/labels.h"

namespace tovi::documents {

LabelId Labels::find(std::string_view name) const {
  auto found = ids_.find(name);
  return found == ids_.end() ? kNoLabel : found->second;
}

LabelId Labels::intern(std::string_view name) {
  auto found = ids_.find(name);
  if (found != ids_.end()) return found->second;
  // The new id is the name's index in names_, so name(id) finds it directly.
  const auto id = static_cast<LabelId>(names_.size());
  names_.emplace_back(name);
  ids_.emplace(names_.back(), id);
  return id;
}

}  // namespace tovi::documents
