#pragma once
// Character runs: the grammar's "regex" items, which consume the characters of a name, a number or a
// string's content directly from the text. A run ends at the end of the text, at a delimiter or stop
// character, or at a character it does not allow; it fails when it spells a reserved keyword, when it
// must not begin with a digit and does, or when it consumes nothing.

#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

#include "documents/grammar.h"

namespace tovi::frontend {

class CharacterRun {
 public:
  // `grammar` supplies the keyword list that "not" names.
  CharacterRun(const documents::GrammarItem& item, const documents::Grammar& grammar);

  // The end of the run that starts at `position`, or -1 when it fails or is empty.
  std::int32_t match(std::u16string_view text, std::int32_t position) const;

 private:
  bool allows(char16_t c) const;
  bool ends(char16_t c) const;

  documents::RunKind kind_;
  bool not_startswith_;
  std::u16string allowed_;  // compared with the lower-case form of a character
  std::u16string enders_;   // delimiters and stop characters
  std::bitset<128> allowed_ascii_;
  std::bitset<128> enders_ascii_;
  std::vector<std::u16string_view> keywords_;
};

// The delimiters of runs whose item gives none.
inline constexpr std::u16string_view kDefaultDelimiters = u" ;(),:";

}  // namespace tovi::frontend
