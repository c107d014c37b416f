// The pre-tokenizer's four indexes, and the linear quote-parity admission of terminals checked against
// the pattern-with-lookahead form it replaces.
#include "frontend/pre_tokenizer.h"

#include <gtest/gtest.h>
#include <unicode/regex.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "frontend/preprocessor.h"

namespace tovi::frontend {
namespace {

enum class Index { kString, kIdentifier, kTerminal, kWhiteSpace };

std::optional<Token> lookup(const PreTokenIndexes& indexes, Index index, std::int32_t position) {
  switch (index) {
    case Index::kString:
      return indexes.stringAt(position);
    case Index::kIdentifier:
      return indexes.identifierAt(position);
    case Index::kTerminal:
      return indexes.terminalAt(position);
    case Index::kWhiteSpace:
      return indexes.whiteSpaceAt(position);
  }
  return std::nullopt;
}

TEST(PreTokenizer, IndexesTokens) {
  struct Entry {
    Index index;
    std::int32_t position;
    std::string value;  // empty: no entry there
  };
  struct Case {
    std::string text;
    std::vector<Entry> entries;
  };
  const Case cases[] = {
      // an identifier start is never a terminal position, although "for" matches there
      {"$format=1;",
       {{Index::kIdentifier, 1, "format"},
        {Index::kTerminal, 1, ""},
        {Index::kTerminal, 0, "$"},
        {Index::kTerminal, 7, "="}}},
      // earlier patterns win: "foreach" before "for"
      {"foreach(", {{Index::kTerminal, 0, "foreach"}, {Index::kTerminal, 7, "("}}},
      // nothing inside a literal is a terminal
      {"$s='a;b';",
       {{Index::kString, 3, "'a;b'"},
        {Index::kTerminal, 5, ""},
        {Index::kTerminal, 8, ";"},
        {Index::kTerminal, 2, "="}}},
      // longer operators first; the shorter ones inside them are recorded too
      {"$a===$b",
       {{Index::kTerminal, 2, "==="},
        {Index::kTerminal, 3, "="},
        {Index::kTerminal, 4, "="},
        {Index::kIdentifier, 6, "b"}}},
      {"$a->b", {{Index::kIdentifier, 1, "a"}, {Index::kIdentifier, 4, "b"}, {Index::kTerminal, 2, "->"}}},
      // " as " is recorded without its spaces; the spaces are white space
      {"foreach($l as $v)",
       {{Index::kTerminal, 11, "as"},
        {Index::kWhiteSpace, 10, " "},
        {Index::kWhiteSpace, 13, " "},
        {Index::kTerminal, 10, ""}}},
      // keyword terminals lose their trailing space and keep the source's letter case
      {"Return $x;", {{Index::kTerminal, 0, "Return"}, {Index::kIdentifier, 8, "x"}}},
      {"null", {{Index::kTerminal, 0, "null"}}},
      {"{...$o}", {{Index::kTerminal, 0, "{..."}, {Index::kTerminal, 1, "."}, {Index::kTerminal, 6, "}"}}},
      {"[]=", {{Index::kTerminal, 0, "[]="}}},
      {"else if(", {{Index::kTerminal, 0, "else if"}, {Index::kTerminal, 5, "if"}}},
      // an escaped quote leaves an odd number of quotes after "=": no terminal there
      {"$x='it\\'s';",
       {{Index::kString, 3, "'it\\'s'"}, {Index::kTerminal, 2, ""}, {Index::kTerminal, 10, ";"}}},
      // names after "function " and "->"; upper case passes
      {"public function getX($Y){}",
       {{Index::kTerminal, 0, "public"},
        {Index::kIdentifier, 16, "getX"},
        {Index::kIdentifier, 22, "Y"},
        {Index::kTerminal, 7, "function"}}},
      // a name is not recorded where a string starts
      {"'$a'", {{Index::kString, 0, "'$a'"}, {Index::kIdentifier, 2, "a"}, {Index::kTerminal, 1, ""}}},
      // lengths beyond a byte, a name found after a string further on
      {"$" + std::string(300, 'n') + "='" + std::string(400, 's') + "';$b='c';",
       {{Index::kIdentifier, 1, std::string(300, 'n')},
        {Index::kString, 302, "'" + std::string(400, 's') + "'"},
        {Index::kIdentifier, 706, "b"},
        {Index::kString, 708, "'c'"},
        {Index::kTerminal, 301, "="}}},
  };
  for (const Case& c : cases) {
    const std::u16string text = fromUtf8(c.text);
    const PreTokenIndexes indexes(text);
    for (const Entry& e : c.entries) {
      const std::optional<Token> token = lookup(indexes, e.index, e.position);
      if (e.value.empty()) {
        EXPECT_FALSE(token) << c.text << " @" << e.position << ": " << (token ? toUtf8(token->value) : "");
      } else {
        ASSERT_TRUE(token) << c.text << " @" << e.position << " " << e.value;
        EXPECT_EQ(toUtf8(token->value), e.value) << c.text << " @" << e.position;
        EXPECT_EQ(token->length, static_cast<std::int32_t>(token->value.size()));
      }
    }
  }
}

// The terminal index as the admission rule is literally written: each pattern followed by a lookahead
// that counts the quotes to the end of the text. Quadratic, so only for small texts.
std::vector<std::int32_t> terminalIndexWithLookahead(const std::u16string& text,
                                                     const PreTokenIndexes& others) {
  static const std::vector<std::unique_ptr<icu::RegexPattern>> patterns = [] {
    std::vector<std::unique_ptr<icu::RegexPattern>> compiled;
    for (std::u16string_view pattern : terminalPatterns()) {
      UErrorCode status = U_ZERO_ERROR;
      const icu::UnicodeString full =
          icu::UnicodeString(pattern.data(), static_cast<int32_t>(pattern.size())) +
          u"(?=([^']*'[^']*')*[^']*$)";
      compiled.emplace_back(icu::RegexPattern::compile(full, UREGEX_CASE_INSENSITIVE, status));
      EXPECT_TRUE(U_SUCCESS(status));
    }
    return compiled;
  }();
  std::vector<std::int32_t> lengths(text.size(), 0);
  const icu::UnicodeString input(text.data(), static_cast<int32_t>(text.size()));
  for (const auto& pattern : patterns) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    while (matcher->find(status)) {
      std::int32_t position = matcher->start(status);
      const std::int32_t end = matcher->end(status);
      std::int32_t length = end - position;
      if (text[position] == u' ') ++position, --length;
      if (text[end - 1] == u' ') --length;
      if (lengths[position] == 0 && !others.stringAt(position) && !others.identifierAt(position)) {
        lengths[position] = length;
      }
    }
  }
  return lengths;
}

TEST(PreTokenizer, QuoteParityMatchesTheLookaheadForm) {
  // Fragments that make keywords, operators, literals and escaped quotes likely.
  const std::vector<std::u16string> fragments = {
      u"'",    u"'",   u"\\'",   u" ",    u" ",      u"as",   u"As",   u"if",       u"else",   u"for",
      u"each", u"new", u"class", u"TRUE", u"false",  u"NULL", u"null", u"function", u"public", u"return",
      u"=",    u"==",  u"!",     u"<",    u">",      u"-",    u"+",    u".",        u"[",      u"]",
      u"{",    u"}",   u"...",   u"$",    u"x",      u"(",    u")",    u";",        u",",      u"%",
      u"&&",   u"||",  u"*",     u"/",    u"\u00df", u"a",    u"s",    u"->",       u"\t",
  };
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
  std::uniform_int_distribution<int> count(0, 40);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    for (int i = count(random); i > 0; --i) text += fragments[pick(random)];
    const PreTokenIndexes indexes(text);
    const std::vector<std::int32_t> expected = terminalIndexWithLookahead(text, indexes);
    for (std::size_t position = 0; position < text.size(); ++position) {
      const std::optional<Token> token = indexes.terminalAt(static_cast<std::int32_t>(position));
      ASSERT_EQ(token ? token->length : 0, expected[position]) << toUtf8(text) << " @" << position;
    }
  }
}

}  // namespace
}  // namespace tovi::frontend
