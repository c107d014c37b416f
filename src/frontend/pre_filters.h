#pragma once
// Pre-filters: for some states a regular expression that must match at the start of the window from a
// position up to the next ";" before any alternative of the state is tried. Most only ask whether the
// state's operator occurs before the end of the statement; they spare the parser whole subtrees.

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "documents/labels.h"

namespace tovi::frontend {

class PreFilters {
 public:
  // `text` must outlive the filters. Label ids are those of `labels` (the documents the grammar is from).
  PreFilters(const documents::Labels& labels, std::u16string_view text);
  ~PreFilters();

  bool has(documents::LabelId state) const {
    return state < filter_of_state_.size() && filter_of_state_[state] >= 0;
  }
  // Whether the state's pattern matches at `position` (anchored there; it need not reach the window's
  // end). The window ends before the first ";" at or after the position, or at the end of the text.
  bool admits(documents::LabelId state, std::int32_t position);

  std::size_t runs() const { return runs_; }

 private:
  std::int32_t windowEnd(std::int32_t position);

  std::u16string_view text_;
  icu::UnicodeString alias_;
  std::vector<int> filter_of_state_;                          // index into the pattern table, -1 for none
  std::vector<std::unique_ptr<icu::RegexMatcher>> matchers_;  // made on first use
  // The last window found: no ";" in [window_from_, window_end_).
  std::int32_t window_from_ = -1;
  std::int32_t window_end_ = -1;
  std::size_t runs_ = 0;
};

// The states that have a pre-filter, with their patterns (case-sensitive ICU syntax).
struct PreFilterDefinition {
  std::string_view state;
  std::u16string_view pattern;
};
std::span<const PreFilterDefinition> preFilterDefinitions();

}  // namespace tovi::frontend
