#pragma once
// Pre-filters: for some states a regular expression that must match at the start of the window from a
// position up to the next ";" before any alternative of the state is tried. Most only ask whether the
// state's operator occurs before the end of the statement; they spare the parser whole subtrees.
//
// The patterns are ICU expressions, compiled once per process. Run as written, the ones with ".*" or
// ".+" cost the whole window at every position the parser asks about, which makes long statements
// (a big array literal) quadratic. Each pattern therefore also has a shortcut that gives the same
// answer from the text directly, mostly through the last occurrence of its closing text in the
// window, found once per window. Texts with line breaks (where "." stops) use the patterns as written.

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "documents/labels.h"

namespace tovi::frontend {

// How a pre-filter's answer is computed without the regular expression.
enum class PreFilterShortcut : std::uint8_t {
  kAnywhere,        // ".*X": X lies wholly in the window
  kVariable,        // "$" and a lower-case name character
  kReturn,          // "return" and a white-space character
  kParenthesised,   // "\(.+\)"
  kBracketed,       // "\[.*\]"
  kContinueSub,     // "\[.+\]|\-\>[_a-z0-9]+"
  kFunction,        // "(async\s)?function\([\$_a-z0-9\,]*\)\{"
  kNamedFunction,   // "(async\s)?function\s[_a-z0-9]+\([...\S...]*\)\{"
  kWhile,           // "while\(.+\)\{"
  kForEach,         // "foreach\(.+as.+\)\{"
  kFirstCharacter,  // only rejects windows that begin with none of `text`; the pattern decides
};

struct PreFilterDefinition {
  std::string_view state;
  std::u16string_view pattern;  // case-sensitive ICU syntax
  PreFilterShortcut shortcut;
  std::u16string_view text;  // kAnywhere: X; kFirstCharacter: the possible first characters
};
std::span<const PreFilterDefinition> preFilterDefinitions();

class PreFilters {
 public:
  enum class Mode { kShortcuts, kPatternsOnly };  // kPatternsOnly: for tests that check the shortcuts

  // `text` must outlive the filters. Label ids are those of `labels` (the documents of the grammar).
  PreFilters(const documents::Labels& labels, std::u16string_view text, Mode mode = Mode::kShortcuts);
  ~PreFilters();

  bool has(documents::LabelId state) const {
    return state < filter_of_state_.size() && filter_of_state_[state] >= 0;
  }
  // Whether the state's pattern matches at `position` (anchored there; it need not reach the window's
  // end). The window ends before the first ";" at or after the position, or at the end of the text.
  bool admits(documents::LabelId state, std::int32_t position);
  // The same by index into preFilterDefinitions().
  bool admitsFilter(std::size_t filter, std::int32_t position);

  std::size_t patternRuns() const { return pattern_runs_; }

 private:
  void moveWindow(std::int32_t position);
  bool shortcutAdmits(std::size_t filter, std::int32_t position);
  bool patternAdmits(std::size_t filter, std::int32_t position);
  // Where the last occurrence of `needle` wholly inside the current window starts, or -1; `slot`
  // caches the answer for the window.
  std::int32_t lastInWindow(std::u16string_view needle, std::int32_t& slot);
  bool startsWith(std::int32_t position, std::u16string_view prefix) const;

  std::u16string_view text_;
  icu::UnicodeString alias_;
  bool shortcuts_;
  std::vector<int> filter_of_state_;                          // index into the table, -1 for none
  std::vector<std::unique_ptr<icu::RegexMatcher>> matchers_;  // made on first use
  // The current window: [window_start_, window_end_) holds no ";" and window_end_ is a ";" or the end
  // of the text; every position in it has window_end_ as its window's end.
  std::int32_t window_start_ = 0;
  std::int32_t window_end_ = -1;
  // Last occurrences in the current window, by filter (kNotLookedFor until needed).
  std::vector<std::int32_t> last_close_;
  std::size_t pattern_runs_ = 0;
};

}  // namespace tovi::frontend
