#pragma once
// Small helpers around ICU regular expressions: patterns are compiled once per process and shared
// (RegexPattern is immutable); matchers are made per use over a read-only alias of our UTF-16 text.

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace tovi::frontend {

// Compiles a pattern that is part of the program; a pattern that does not compile is a programming
// error and aborts with its text.
std::unique_ptr<const icu::RegexPattern> compilePattern(std::u16string_view pattern, std::uint32_t flags);

// A read-only ICU string over `text` without copying; `text` must outlive it.
inline icu::UnicodeString aliasText(std::u16string_view text) {
  return icu::UnicodeString(false, icu::ConstChar16Ptr(text.data()), static_cast<int32_t>(text.size()));
}

// A matcher for `pattern` over `input` (which must outlive the matcher).
std::unique_ptr<icu::RegexMatcher> makeMatcher(const icu::RegexPattern& pattern,
                                               const icu::UnicodeString& input);

}  // namespace tovi::frontend
