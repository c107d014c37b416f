// What script authors are told about a file that does not parse, or parses only in part: the place,
// what was expected there in words, and a hint for the common mistakes.
#include <gtest/gtest.h>

#include <string>

#include "frontend/mistake_hints.h"
#include "frontend/parse_file.h"
#include "frontend/program_loader.h"

namespace tovi::frontend {
namespace {

// One script that fails to parse, with what the diagnostics must say about it.
struct BrokenProgram {
  std::string source;
  std::string message;  // "line:column: expected ..." after the path
  std::string hint;     // a part of the hint; empty: no hint at all
};

TEST(ParseDiagnostics, BrokenProgramsSayWhatWasExpectedWhereWithAHint) {
  const BrokenProgram programs[] = {
      // What was expected, in words.
      {"$a = 1;\nif ($a) {\n  $b = 2 +;\n}\n", "3:11: expected a value after '+'", ""},
      {"$o = [];\n$n = $o->;\n", "2:10: expected a name after '->'", ""},
      {"$x = new ();\n", "1:10: expected a class name after 'new'", ""},
      {"return;\n", "1:7: expected a value after 'return'", ""},
      {"class a {\n  public $x = 1;\n  function f() {}\n}\n",
       "3:3: expected '}' or a declaration ('public', 'protected' or 'private') after ';'",
       "a method is declared with 'public'"},
      {"if ($a) {\n  $b = 1;\n", "3:1: expected '}' or a statement after ';' at the end of the file", ""},
      {"$x = $o->f(1, 2;\n", "1:16: expected ')' or an operator", "a '(' is not closed"},
      // The common mistakes.
      {"$s = \"hello\";\n", "1:6: expected a value after '='", "single quotes"},
      {"$a = 1\n$b = 2;\n", "2:1: expected ';' or an operator", "';' missing at the end of line 1"},
      {"$a = $o->f()\n\n  $b = 2;\n", "3:3: expected ';'", "';' missing at the end of line 1"},
      {"$f = function($a = 1) {\n  return $a;\n};\n", "1:6: expected a value after '='", "no default values"},
      {"class el {\n  public function getName() {\n    return 1;\n  }\n}\n",
       "2:10:", "lower case: 'getName'"},
      {"class el {\n  public $Tag = 1;\n}\n", "2:10:", "lower case: 'Tag'"},
      {"$o->Name = 1;\n", "1:3: expected ';', '(' or an operator", "lower case: 'Name'"},
      {"$f = function ($a) {\n  return $a;\n};\n", "1:6: expected a value after '='",
       "'function(' without a space"},
      {"$x = [1.5\n$y = 1;\n", "1:6: expected a value after '='", "'1.5' joins the texts '1' and '5'"},
      {"$x = [1 . 5\n$y = 1;\n", "1:6: expected a value after '='", "a '[' is not closed"},
      {"// note\n$a = 1;\n", "1:1: expected a statement", "only /* ... */ comments"},
      {"$a = 1;\n$x = 'abc;\n", "1:1: expected a statement", "the text opened at line 2:6 is not closed"},
      {"$x = 'it\\'s';\n", "1:1: expected a statement", "a backslash does not escape a quote"},
      {"$x = null;\n", "1:6: expected a value after '='", "written NULL"},
      {"function f() { return 1; }\n", "1:1: expected a statement", "named functions exist only as methods"},
  };
  for (const BrokenProgram& program : programs) {
    SCOPED_TRACE(program.source);
    // Each source is parsed as given; the path "t.php" is only used as a prefix for the messages.
    const ParsedFile file = parseFile(program.source);
    ASSERT_FALSE(file.ok());
    const std::string summary = parseFailureSummary("t.php", file);
    // rfind(prefix, 0) == 0 is a starts-with test, so only the start of the summary is pinned, and
    // cases such as "2:10:" leave the rest free.
    EXPECT_EQ(summary.rfind("t.php:" + program.message, 0), 0u) << summary;
    const std::string hint = parseFailureHint(file);
    if (program.hint.empty()) {
      EXPECT_EQ(hint, "");
    } else {
      // The hint is matched by substring, so it may hold more than the expected part.
      EXPECT_NE(hint.find(program.hint), std::string::npos) << hint;
    }
    // The loader's one-line error carries both.
    const std::string message = parseFailureMessage("t.php", file);
    // The full message begins with the summary itself.
    EXPECT_EQ(message.rfind(summary, 0), 0u) << message;
    // The message contains "; hint: " exactly when a hint is expected.
    EXPECT_EQ(message.find("; hint: ") != std::string::npos, !program.hint.empty()) << message;
  }
}

// A file can parse, with ok() true, and still leave a tail of text out of the tree; the message
// then names where that tail begins.
TEST(ParseDiagnostics, TextLeftOutOfTheTreeIsNamedWithItsPlace) {
  struct Case {
    std::string source;
    std::string message;  // empty: the whole text is in the tree
    std::string hint;
  };
  const Case cases[] = {
      {"$x = 1;\nclass el {\n  public $tag = 1;\n}\n$y = 2;\n",
       "t.php:2:1: the text from line 2:1 on was not parsed", "declare classes before the statements"},
      {"class el {\n  public $tag = 1;\n}\n$x = new el();\n", "", ""},
      {"$x = 1;\n$y = 2;\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ParsedFile file = parseFile(c.source);
    // ok() is true even in the first case, where part of the text is not parsed.
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(unparsedTextMessage("t.php", file), c.message);
    EXPECT_EQ(file.partlyUnparsed(), !c.message.empty());
    const std::string hint = unparsedTextHint(file);
    EXPECT_EQ(hint.empty(), c.hint.empty()) << hint;
    EXPECT_NE(hint.find(c.hint), std::string::npos) << hint;
  }
}

// A decimal literal is digits, a dot and digits written together outside quoted text and outside
// variable names. A chain such as 1.2.5 yields the overlapping 1.2 and 2.5, while "1 .5" and
// "$a1.5" yield nothing.
TEST(ParseDiagnostics, DecimalNumbersAreFoundOutsideTextsAndNames) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> found;
  };
  const Case cases[] = {
      {u"$x=1.5;", {u"1.5"}},
      {u"$x=0.25*$y;$z=10.0;", {u"0.25", u"10.0"}},
      {u"$x='1.5';", {}},
      {u"$x=$a1.5;", {}},
      {u"$x=1 .5;", {}},
      {u"$x=$a.$b;", {}},
      {u"$x='a'.1.2.5;", {u"1.2", u"2.5"}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> found;
    for (const DecimalLiteral& literal : decimalLiterals(c.text)) found.push_back(literal.text);
    EXPECT_EQ(found, c.found) << toUtf8(c.text);
  }
  // Spaces around "." join numbers on purpose; the preprocessor removes them, the source keeps them.
  const ParsedFile file = parseFile("$x = 'a' . 1 . 2 . 3.5;\n$y = 0.5 . 1 . 2.25;\n");
  std::vector<std::u16string> written;
  for (const DecimalLiteral& literal : decimalLiterals(file)) written.push_back(literal.text);
  EXPECT_EQ(written, (std::vector<std::u16string>{u"3.5", u"0.5", u"2.25"}));
  // The advice splits the literal at its dot; here the two digits after the dot give the division
  // 25/100.
  EXPECT_EQ(decimalLiteralAdvice({0, u"0.25"}),
            "there are no decimal numbers: '0.25' joins the texts '0' and '25'; divide instead (25/100)");
}

}  // namespace
}  // namespace tovi::frontend
