/*
 * Indexes the string literals, names, terminals and single white-space characters of a
 * preprocessed text, running ICU patterns over an alias of it in that order. Each pass records an
 * entry only where the position is still free for its kind, so earlier passes and earlier patterns
 * claim a position first. Literals and names share one length index told apart by a mark bit,
 * while terminal lengths and the white-space flag live in the per-position mark byte.
 */
#include "frontend/pre_tokenizer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>

#include "frontend/icu_regex.h"

namespace tovi::frontend {
namespace {

// The order is the claiming order: where two patterns match at one position the earlier keeps it,
// so "\\!\\=\\=" comes before its prefixes "\\!\\=" and "\\!".
constexpr std::array<std::u16string_view, 61> kTerminalPatterns{
    u"\\$",          u"\\(",       u"\\)",        u"public\\s",
    u"private\\s",   u"function",  u"extends\\s", u"protected\\s",
    u"\\[\\.\\.\\.", u"delete\\s", u"foreach",    u"while",
    u"for",          u"\\-\\>",    u"%",          u"\\{\\.\\.\\.",
    u"\\{",          u"\\}",       u",",          u"NULL",
    u"\\[\\]\\=",    u";",         u"async\\s",   u"class\\s",
    u"\\sas\\s",     u"await\\s",  u"return\\s",  u"\\[",
    u"\\]",          u"\\!\\=\\=", u"\\=\\=\\=",  u"\\!\\=",
    u"\\=\\=",       u"new\\s",    u"if",         u"else\\sif",
    u"else",         u"\\|\\|",    u"&&",         u"\\+\\=",
    u"\\-\\=",       u"\\*\\=",    u"\\/\\=",     u"\\.\\=",
    u"\\.",          u"\\=\\>",    u"\\<\\=",     u"\\>\\=",
    u"\\<",          u"\\>",       u"\\=",        u"\\!",
    u"\\=",          u"\\+\\+",    u"\\-\\-",     u"\\+",
    u"\\-",          u"\\/",       u"\\*",        u"false",
    u"true",
};

struct Patterns {
  std::unique_ptr<const icu::RegexPattern> string_literal;
  std::unique_ptr<const icu::RegexPattern> identifier;
  std::unique_ptr<const icu::RegexPattern> white_space;
  std::array<std::unique_ptr<const icu::RegexPattern>, kTerminalPatterns.size()> terminals;
};

// Compiled on the first call; the language runs the initialiser once even when several threads
// make that call together, and later calls return the same patterns.
const Patterns& patterns() {
  static const Patterns compiled = [] {
    Patterns p;
    p.string_literal = compilePattern(u"(['])((?:\\\\\\1|(?:(?!\\1)).)*)(\\1)", UREGEX_CASE_INSENSITIVE);
    // A name is only found after "$", "->" or "function" with one white-space character; that
    // prefix is part of the match and indexIdentifiers cuts it off.
    p.identifier = compilePattern(u"(\\$|\\-\\>|function\\s)[_a-z0-9]+", UREGEX_CASE_INSENSITIVE);
    p.white_space = compilePattern(u"\\s", UREGEX_CASE_INSENSITIVE);
    for (std::size_t i = 0; i < kTerminalPatterns.size(); ++i) {
      p.terminals[i] = compilePattern(kTerminalPatterns[i], UREGEX_CASE_INSENSITIVE);
    }
    return p;
  }();
  return compiled;
}

// Calls visit(start, end) for each match of `pattern`, left to right without overlap.
template <typename Visit>
void forEachMatch(const icu::RegexPattern& pattern, const icu::UnicodeString& text, Visit visit) {
  auto matcher = makeMatcher(pattern, text);
  UErrorCode status = U_ZERO_ERROR;
  while (matcher->find(status) && U_SUCCESS(status)) {
    visit(static_cast<std::int32_t>(matcher->start(status)), static_cast<std::int32_t>(matcher->end(status)));
  }
}

}  // namespace

std::span<const std::u16string_view> terminalPatterns() {
  return kTerminalPatterns;
}

// Lengths below 255 fit the byte; e.g. length 300 at position 40 stores 255 there and inserts (40,
// 300) at its sorted place for longLength's binary search. A length of 0 leaves the position
// empty.
void PreTokenIndexes::LengthIndex::set(std::int32_t position, std::int32_t length) {
  if (length < kLong) {
    lengths_[position] = static_cast<std::uint8_t>(length);
    return;
  }
  lengths_[position] = kLong;
  const auto at = std::lower_bound(long_lengths_.begin(), long_lengths_.end(), position,
                                   [](const auto& entry, std::int32_t p) { return entry.first < p; });
  long_lengths_.insert(at, {position, length});
}

// Precondition: the byte at `position` is kLong, so set stored an entry for it and lower_bound
// lands on it exactly.
std::int32_t PreTokenIndexes::LengthIndex::longLength(std::int32_t position) const {
  const auto found = std::lower_bound(long_lengths_.begin(), long_lengths_.end(), position,
                                      [](const auto& entry, std::int32_t p) { return entry.first < p; });
  return found->second;
}

// The order matters: identifiers skip positions a string literal took, and terminals skip every
// position where a word starts.
PreTokenIndexes::PreTokenIndexes(std::u16string_view text)
    : text_(text), words_(text.size()), marks_(text.size(), 0) {
  indexStrings();
  indexIdentifiers();
  indexTerminals();
  indexWhiteSpace();
}

void PreTokenIndexes::indexStrings() {
  const icu::UnicodeString alias = aliasText(text_);
  forEachMatch(*patterns().string_literal, alias, [&](std::int32_t start, std::int32_t end) {
    if (words_.empty(start)) {
      words_.set(start, end - start);
      marks_[start] |= kString;
    }
  });
}

void PreTokenIndexes::indexIdentifiers() {
  const icu::UnicodeString alias = aliasText(text_);
  forEachMatch(*patterns().identifier, alias, [&](std::int32_t start, std::int32_t end) {
    // The prefix is "$", "->" or "function" plus one white-space character.
    const std::int32_t prefix = text_[start] == u'$' ? 1 : text_[start] == u'-' ? 2 : 9;
    // E.g. "$abc" at 10 matches [10, 14): the prefix is 1, so the name is recorded at 11 with
    // length 3.
    const std::int32_t position = start + prefix;
    if (words_.empty(position)) words_.set(position, end - position);
  });
}

// Each pattern is admitted only where an even number of quotes follows the match (so nothing inside a
// string literal becomes a terminal). Written as a lookahead to the end of the text that test costs
// the rest of the text per match; a suffix parity table answers it in constant time. A match refused
// by the parity test does not consume its characters: the search resumes one position after its start,
// exactly as a pattern with the lookahead appended would.
void PreTokenIndexes::indexTerminals() {
  const std::size_t size = text_.size();
  // even_quotes_after[i] is 1 when text[i, size) holds an even number of quotes; for "a'b'c"
  // entries 0 to 5 are 1,1,0,0,1,1, so a match ending at 2 (inside the literal) is refused.
  std::vector<std::uint8_t> even_quotes_after(size + 1);
  even_quotes_after[size] = 1;
  for (std::size_t i = size; i-- > 0;) {
    even_quotes_after[i] = text_[i] == u'\'' ? !even_quotes_after[i + 1] : even_quotes_after[i + 1];
  }

  const icu::UnicodeString alias = aliasText(text_);
  for (const auto& pattern : patterns().terminals) {
    auto matcher = makeMatcher(*pattern, alias);
    UErrorCode status = U_ZERO_ERROR;
    bool found = matcher->find(status);
    while (found && U_SUCCESS(status)) {
      const auto start = static_cast<std::int32_t>(matcher->start(status));
      const auto end = static_cast<std::int32_t>(matcher->end(status));
      if (!even_quotes_after[end]) {
        // Resuming one past the start, not at the end, lets a match starting inside the refused
        // one still be found.
        found = start + 1 <= static_cast<std::int32_t>(size) && matcher->find(start + 1, status);
        continue;
      }
      std::int32_t position = start;
      std::int32_t length = end - start;
      // Patterns such as "\\sas\\s" take spaces on either side; one leading and one trailing space
      // are dropped so the entry starts at the word.
      if (text_[start] == u' ') {
        ++position;
        --length;
      }
      if (length > 0 && text_[end - 1] == u' ') --length;
      // A position keeps the first terminal recorded and never takes one where a literal or name
      // starts.
      if (length > 0 && (marks_[position] & kTerminalLength) == 0 && words_.empty(position)) {
        assert(length <= kTerminalLength);  // the patterns match a few characters each
        marks_[position] |= static_cast<std::uint8_t>(length);
      }
      found = matcher->find(status);
    }
  }
}

void PreTokenIndexes::indexWhiteSpace() {
  const icu::UnicodeString alias = aliasText(text_);
  forEachMatch(*patterns().white_space, alias, [&](std::int32_t start, std::int32_t end) {
    if (end - start == 1) marks_[start] |= kWhiteSpace;
  });
}

}  // namespace tovi::frontend
