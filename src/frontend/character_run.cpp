/*
 * Matches one grammar run item against UTF-16 text from a given position. The constructor merges
 * delimiters and stop characters into enders_ and builds ASCII lookup tables; non-ASCII characters
 * fall back to a string search with ICU lower-casing. While walking forward, match tracks which
 * keywords of the named list the run still spells, and fails once one is complete. So a run that
 * merely begins with a keyword also fails: with the keyword "if", "iffy" is rejected at its second
 * character.
 */
#include "frontend/character_run.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <bit>

namespace tovi::frontend {

CharacterRun::CharacterRun(const documents::GrammarItem& item, const documents::Grammar& grammar)
    : kind_(item.run), not_startswith_(item.not_startswith), allowed_(item.run_characters) {
  // Delimiters from the item replace the defaults entirely; stop characters are always added.
  enders_ = item.has_delimiters ? item.delimiters : std::u16string(kDefaultDelimiters);
  enders_ += item.stop_characters;
  for (char16_t c = 0; c < 128; ++c) {
    // The allowed table stores whether a character's lower-case form is allowed, so with "abc"
    // allowed both 'a' and 'A' pass. Enders are matched exactly as written.
    const char16_t lower = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    allowed_ascii_[c] = allowed_.find(lower) != std::u16string::npos;
    enders_ascii_[c] = enders_.find(c) != std::u16string::npos;
  }
  // If "not" names no state, or a state that is not a keyword list, no keywords are added.
  if (item.not_keywords != documents::kNoLabel) {
    const documents::GrammarState* list = grammar.state(item.not_keywords);
    if (list && list->is_keyword_list) {
      // keywords_ holds views into the grammar's strings, so the grammar must outlive this run.
      for (const std::u16string& keyword : list->keywords) keywords_.emplace_back(keyword);
    }
  }
}

bool CharacterRun::ends(char16_t c) const {
  return c < 128 ? enders_ascii_[c] : enders_.find(c) != std::u16string::npos;
}

// A character passes when its lower-case form (full case mapping, so it may be longer than one
// character) is one of the allowed characters.
bool CharacterRun::allows(char16_t c) const {
  if (c < 128) return allowed_ascii_[c];
  // The root locale keeps the mapping independent of the process's default locale.
  icu::UnicodeString lower(c);
  lower.toLower(icu::Locale::getRoot());
  // A lower-case form longer than one code unit never matches.
  return lower.length() == 1 && allowed_.find(lower.charAt(0)) != std::u16string::npos;
}

std::int32_t CharacterRun::match(std::u16string_view text, std::int32_t position) const {
  const auto size = static_cast<std::int32_t>(text.size());
  if (kind_ == documents::RunKind::kSpace) {
    // A space run takes exactly one ' ' and ignores allowed characters, keywords and enders.
    return position < size && text[position] == u' ' ? position + 1 : -1;
  }
  // Keywords still spelled by the characters seen so far, one bit each.
  const std::size_t words = (keywords_.size() + 63) / 64;
  // Up to 4 words (256 keywords) live on the stack; more go to a heap vector.
  std::uint64_t inline_alive[4];
  std::vector<std::uint64_t> heap_alive;
  std::uint64_t* alive = inline_alive;
  if (words > 4) {
    heap_alive.resize(words);
    alive = heap_alive.data();
  }
  for (std::size_t w = 0; w < words; ++w) {
    const std::size_t bits = std::min<std::size_t>(64, keywords_.size() - w * 64);
    // Bits above the keyword count stay clear. For example, 70 keywords give 2 words, the second
    // with 6 bits set.
    alive[w] = bits == 64 ? ~0ull : (1ull << bits) - 1;
  }
  std::int32_t i = position;
  for (; i < size; ++i) {
    const char16_t c = text[i];
    const auto offset = static_cast<std::size_t>(i - position);
    for (std::size_t w = 0; w < words; ++w) {
      // Set bits are visited by clearing the lowest each round. rest is a copy, so clearing bits
      // in alive[w] does not disturb the loop.
      for (std::uint64_t rest = alive[w]; rest != 0; rest &= rest - 1) {
        const int bit = std::countr_zero(rest);
        const std::u16string_view keyword = keywords_[w * 64 + bit];
        if (offset < keyword.size() && keyword[offset] == c) {
          if (offset + 1 == keyword.size()) return -1;  // the run spells a reserved keyword
        } else {
          alive[w] &= ~(1ull << bit);
        }
      }
    }
    // u_isdigit tests Unicode decimal digits, not only ASCII ones.
    if (i == position && not_startswith_ && u_isdigit(c)) return -1;
    if (ends(c)) break;
    // An "all" run skips the allowed test and ends only at an ender or at the end of the text.
    if (kind_ != documents::RunKind::kAll && !allows(c)) break;
  }
  // An empty run fails; for example, text that starts with a delimiter gives -1.
  return i > position ? i : -1;
}

}  // namespace tovi::frontend
