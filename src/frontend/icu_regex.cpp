/*
 * Compiles the program's own ICU patterns and builds matchers over them; either failure prints
 * ICU's error name to stderr and aborts, so callers never receive a failed object.
 */
#include "frontend/icu_regex.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/preprocessor.h"

namespace tovi::frontend {

std::unique_ptr<const icu::RegexPattern> compilePattern(std::u16string_view pattern, std::uint32_t flags) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse_error{};
  std::unique_ptr<const icu::RegexPattern> compiled(
      icu::RegexPattern::compile(aliasText(pattern), flags, parse_error, status));
  if (U_FAILURE(status)) {
    // The pattern is converted to UTF-8 so it can be printed in the message.
    std::fprintf(stderr, "tovi: built-in pattern '%s' does not compile: %s\n", toUtf8(pattern).c_str(),
                 u_errorName(status));
    std::abort();
  }
  return compiled;
}

std::unique_ptr<icu::RegexMatcher> makeMatcher(const icu::RegexPattern& pattern,
                                               const icu::UnicodeString& input) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
  if (U_FAILURE(status)) {
    std::fprintf(stderr, "tovi: cannot make a regex matcher: %s\n", u_errorName(status));
    std::abort();
  }
  // Long string literals make deep backtracking stacks; the default 8 MB limit would turn them into
  // silent non-matches.
  matcher->setStackLimit(0, status);
  return matcher;
}

}  // namespace tovi::frontend
