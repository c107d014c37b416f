#pragma once
// "regex" (`PHPRegex`), a member of "object", and the ICU regular expression searches shared with the
// "preg_match" built-in. An invalid pattern finds nothing.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "values/script_function.h"

namespace tovi::library {

class PHPRegex final : public values::PHPScriptObject {
 public:
  // Empty containers, the context's interpretation, then "reg_match".
  void init(values::PHPScriptFunction& context);
};

struct RegexMatch {
  std::size_t position;  // UTF-16 code units
  std::size_t length;
  std::u16string value;  // the matched text of the whole match
};

enum class RegexCase { sensitive, insensitive };

// Every match of pattern in subject in order of position, at most one per start position.
std::vector<RegexMatch> regexMatches(std::u16string_view pattern, std::u16string_view subject,
                                     RegexCase mode);
// True when pattern matches anywhere in subject.
bool regexFinds(std::u16string_view pattern, std::u16string_view subject, RegexCase mode);

}  // namespace tovi::library
