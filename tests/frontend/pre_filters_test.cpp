// Pre-filters: the shortcuts must answer exactly as the ICU patterns do, and windows end at ";".
#include "frontend/pre_filters.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "documents/documents.h"
#include "frontend/preprocessor.h"

namespace tovi::frontend {
namespace {

const documents::Labels& labels() {
  return documents::builtInDocuments().labels();
}

TEST(PreFilters, WindowsEndAtTheNextSemicolon) {
  struct Case {
    std::string text;
    std::string state;
    std::int32_t position;
    bool admitted;
  };
  const Case cases[] = {
      {"$a=$b/2;", "ValueDivision", 3, true},
      {"$a=$b;$c=1/2;", "ValueDivision", 3, false},  // the "/" lies beyond the ";"
      {"$a=$b", "ValueDivision", 3, false},          // no ";": the window is the rest of the text
      {"$a=$b/2", "ValueDivision", 3, true},
      {"$a=$b->c;", "ValueSubtraction", 3, true},  // "->" holds a "-"
      {"$x[]=1;", "IdentifierPush", 0, true},
      {"$Foo=1;", "VariableDefinition", 0, false},  // case-sensitive: a lower-case name character
      {"$foo=1;", "VariableDefinition", 0, true},
      {"return $x;", "ReturnStatement", 0, true},
      {"returned;", "ReturnStatement", 0, false},
      {"($a)->b;", "ValueParanthesis", 0, true},
      {"();", "ValueParanthesis", 0, false},  // ".+": something between the parentheses
      {"[];", "ObjectDefinition", 0, true},
      {"[1;]", "ObjectDefinition", 0, false},
      {"function($a,$b){}", "FunctionDefinition", 0, true},
      {"async function(){}", "FunctionDefinition", 0, true},
      {"function ($a){}", "FunctionDefinition", 0, false},
      {"function getName($a='x'){}", "NamedFunctionDefinition", 0, false},  // upper case in the name
      {"function get_name($a='x'){}", "NamedFunctionDefinition", 0, true},
      {"function f($a, $b){}", "NamedFunctionDefinition", 0, false},  // a space in the parameters
      {"while($i<3){$i++;}", "WhileLoop", 0, true},
      {"foreach($l as $v){}", "ForEach", 0, true},
      {"foreach($las){}", "ForEach", 0, false},
  };
  for (const Case& c : cases) {
    const std::u16string text = fromUtf8(c.text);
    for (auto mode : {PreFilters::Mode::kShortcuts, PreFilters::Mode::kPatternsOnly}) {
      PreFilters filters(labels(), text, mode);
      EXPECT_EQ(filters.admits(labels().find(c.state), c.position), c.admitted)
          << c.state << " at " << c.position << " of " << c.text;
    }
  }
}

// Random texts built from the pieces the patterns care about; every filter at every position must
// give the same answer with and without shortcuts.
TEST(PreFilters, ShortcutsAnswerAsThePatterns) {
  const std::vector<std::u16string> fragments = {
      u"(",      u")",        u"[",          u"]",      u"{",     u"}",        u"){",        u"$",
      u"a",      u"s",        u"x",          u"_",      u"A",     u"1",        u"->",        u"-",
      u">",      u"return",   u"return ",    u"async ", u"async", u"function", u"function(", u"function ",
      u"while(", u"foreach(", u"as",         u" ",      u"\t",    u"\u00a0",   u",",         u"=",
      u"/",      u"%",        u"+",          u".",      u"[]=",   u";",        u";",         u"new ",
      u"'",      u"\u00e9",   u"\U0001F3AC",
  };
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
  std::uniform_int_distribution<int> count(0, 24);
  const std::size_t filter_count = preFilterDefinitions().size();
  for (int round = 0; round < 4000; ++round) {
    std::u16string text;
    for (int i = count(random); i > 0; --i) text += fragments[pick(random)];
    PreFilters fast(labels(), text, PreFilters::Mode::kShortcuts);
    PreFilters literal(labels(), text, PreFilters::Mode::kPatternsOnly);
    for (std::int32_t position = 0; position < static_cast<std::int32_t>(text.size()); ++position) {
      for (std::size_t filter = 0; filter < filter_count; ++filter) {
        ASSERT_EQ(fast.admitsFilter(filter, position), literal.admitsFilter(filter, position))
            << preFilterDefinitions()[filter].state << " at " << position << " of " << toUtf8(text);
      }
    }
  }
}

}  // namespace
}  // namespace tovi::frontend
