// The parser against a reference written straight from the parsing rules (support/reference_parser).
// Both must accept the same texts and build the same trees, on scripts and on many broken variants of
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "frontend/pre_tokenizer.h"
#include "frontend/preprocessor.h"
#include "support/reference_parser.h"

namespace tovi::frontend {
namespace {

// Both parsers on one text; returns whether it parsed.
bool expectSameParse(const std::u16string& text) {
  // The pre-token indexes are computed once and shared, so both parsers start from the same
  // tokenization.
  const PreTokenIndexes tokens(text);
  const std::string expected = referenceParse(text, tokens);
  const std::string actual = parserParse(text, tokens);
  // Trees are compared as their printed text; the reference prints "(no parse)" for a rejected
  // text.
  EXPECT_EQ(actual, expected) << toUtf8(text);
  // The outcome comes from the reference, so a text counts as parsed even when the parser's tree
  // differs and the check above fails.
  return expected != "(no parse)";
}

// Statements and classes worth mutating: the grammar tour split at its top-level ";" and "}".
std::vector<std::u16string> samplePieces() {
  std::ifstream in(std::string(TOVI_SOURCE_DIR) + "/tests/scripts/grammar_tour.php");
  // A missing file gives an empty source and no pieces, which the size check in the test catches.
  const std::string source((std::istreambuf_iterator<char>(in)), {});
  // Pieces are cut from the preprocessed text, so each one is already parser input.
  const std::u16string text = preprocess(fromUtf8(source)).text;
  std::vector<std::u16string> pieces;
  std::size_t start = 0;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'{') ++depth;
    if (text[i] == u'}') --depth;
    // Depth counts every brace, including braces inside quoted text; a ';' or '}' at depth 0
    // closes a piece, and text after the last such character is not kept.
    if (depth == 0 && (text[i] == u';' || text[i] == u'}')) {
      pieces.push_back(text.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  return pieces;
}

TEST(ParserReference, SameTreesOnTheLanguageTour) {
  const std::vector<std::u16string> pieces = samplePieces();
  ASSERT_GT(pieces.size(), 20u);
  std::u16string whole;
  for (const auto& piece : pieces) whole += piece;
  EXPECT_TRUE(expectSameParse(whole));
  // Single pieces may fail to parse on their own; the return value is ignored, and only agreement
  // between the parsers is checked.
  for (const auto& piece : pieces) expectSameParse(piece);
}

TEST(ParserReference, SameOutcomeOnBrokenVariants) {
  const std::vector<std::u16string> pieces = samplePieces();
  const std::vector<std::u16string> inserts = {
      u"(",        u")",           u"[",
      u"]",        u"{",           u"}",
      u";",        u"->",          u"$x",
      u"$X",       u"=",           u"==",
      u"'a'",      u"'",           u"1",
      u".",        u"+",           u"-",
      u"/",        u"*",           u"await ",
      u"new A()",  u"function(){", u"async ",
      u"!",        u"&&",          u"[]=",
      u",",        u"=>",          u"true",
      u"NULL",     u"if(",         u"else",
      u" ",        u"return ",     u"$o->f()",
      u"[1,2]",    u"...",         u"await $o->g()",
      u"await $f", u"$a->b()",     u"()",
      u"->g()",    u"[0]",         u"$a=",
      u"++",
  };
  // The fixed seed gives the same 1500 variants on every run.
  std::mt19937 random(99);
  int parsed = 0;
  for (int round = 0; round < 1500; ++round) {
    // One to three neighbouring pieces, then one to three edits.
    const std::size_t first = random() % pieces.size();
    std::u16string text;
    for (std::size_t i = first; i < std::min(pieces.size(), first + 1 + random() % 3); ++i) text += pieces[i];
    // The loop stops once erasing has emptied the text, because random() % text.size() would then
    // divide by zero.
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0 && !text.empty(); --edits) {
      const std::size_t at = random() % text.size();
      // There are three edits: erase 1 to 4 characters, insert a listed token, or copy 1 to 6
      // characters of the text to the position. erase and substr stop at the end of the string.
      switch (random() % 3) {
        case 0:
          text.erase(at, 1 + random() % 4);
          break;
        case 1:
          text.insert(at, inserts[random() % inserts.size()]);
          break;
        default:
          text.insert(at, text.substr(random() % text.size(), 1 + random() % 6));
          break;
      }
    }
    if (expectSameParse(text)) ++parsed;
    // Stopping at the first failure keeps one mismatch from being reported hundreds of times.
    if (::testing::Test::HasFailure()) break;
  }
  // The variants must exercise both outcomes.
  EXPECT_GT(parsed, 50);
  EXPECT_LT(parsed, 1400);
}

// Random statements from small templates: mostly well formed, with the chains, calls, awaits and
// operators whose trees depend on the memos and the step bound.
class StatementMaker {
 public:
  explicit StatementMaker(unsigned seed) : random_(seed) {}

  std::u16string statements(int count) {
    std::u16string out;
    // Each statement starts at depth 2, which bounds how deeply values nest.
    for (int i = 0; i < count; ++i) out += statement(2);
    return out;
  }

 private:
  std::u16string pick(std::initializer_list<const char16_t*> options) {
    // Chooses by modulo over the option count.
    const auto* chosen = options.begin() + random_() % options.size();
    return *chosen;
  }

  std::u16string value(int depth) {
    // Depth 0 ends the recursion with a leaf value.
    if (depth <= 0) return pick({u"1", u"'s'", u"$a", u"$o->p", u"NULL", u"true", u"[]", u"$f()"});
    // Cases 9 to 11 fall to the default, so about a quarter of the draws descend one level without
    // adding syntax.
    switch (random_() % 12) {
      case 0:
        return u"await " + chain(depth);
      case 1:
        return chain(depth);
      case 2:
        // Operators are joined without parentheses, so the tree's grouping is left entirely to the
        // parser.
        return value(depth - 1) + pick({u"+", u"-", u".", u"*", u"/", u"%", u"==", u"<", u"&&", u"||"}) +
               value(depth - 1);
      case 3:
        return u"(" + value(depth - 1) + u")";
      case 4:
        return u"[" + value(depth - 1) + u"," + pick({u"'k'=>", u""}) + value(depth - 1) + u"]";
      case 5:
        return u"!" + value(depth - 1);
      case 6:
        return u"new A(" + value(depth - 1) + u")";
      case 7:
        return u"function($x){return " + value(depth - 1) + u";}";
      case 8:
        return pick({u"[...$l]", u"{...$m}", u"delete $o->p"});
      default:
        return value(depth - 1);
    }
  }

  std::u16string chain(int depth) {
    std::u16string out = pick({u"$o", u"$a", u"$f", u"$this"});
    // A chain has 0 to 3 links, and each link is a member, an index or a call.
    for (int links = random_() % 4; links > 0; --links) {
      switch (random_() % 3) {
        case 0:
          out += u"->" + pick({u"g", u"p", u"get"});
          break;
        case 1:
          out += u"[" + value(depth - 1) + u"]";
          break;
        default:
          out += u"(" + pick({u"", u"1", u"$x,2"}) + u")";
          break;
      }
    }
    return out;
  }

  std::u16string statement(int depth) {
    switch (random_() % 9) {
      case 0:
        return u"$v=" + value(depth) + u";";
      case 1:
        return chain(depth) + pick({u"=", u"+=", u".=", u"[]="}) + value(depth) + u";";
      case 2:
        return chain(depth) + pick({u"++", u"--"}) + u";";
      case 3:
        return value(depth) + u";";
      case 4:
        return u"return " + value(depth) + u";";
      case 5:
        return u"if(" + value(depth - 1) + u"){" + statement(depth - 1) + u"}" + pick({u"", u"else{}"});
      case 6:
        return u"foreach(" + chain(depth - 1) + u" as $k=>$v){" + statement(depth - 1) + u"}";
      case 7:
        return u"while(" + value(depth - 1) + u"){" + statement(depth - 1) + u"}";
      default:
        return u"$V=" + value(depth) + u";";
    }
  }

  std::mt19937 random_;
};

// Seed 5, with 1 to 3 statements per round, cycling by round % 3.
TEST(ParserReference, SameTreesOnRandomStatements) {
  StatementMaker maker(5);
  int parsed = 0;
  for (int round = 0; round < 1500; ++round) {
    if (expectSameParse(maker.statements(1 + round % 3))) ++parsed;
    if (::testing::Test::HasFailure()) break;
  }
  // Most generated statements are well formed, so at least 100 of them must parse while some must
  // still fail.
  EXPECT_GT(parsed, 100);
  EXPECT_LT(parsed, 1450);
}

}  // namespace
}  // namespace tovi::frontend
