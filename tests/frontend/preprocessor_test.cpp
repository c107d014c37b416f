// Preprocessing: comment and white-space removal, keyword spacing, string-literal spaces, and the map
// back to the source as written.
#include "frontend/preprocessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovi::frontend {
namespace {

std::string preprocessed(const std::string& source) {
  return toUtf8(preprocess(fromUtf8(source)).text);
}

TEST(Preprocessor, NormalisesSources) {
  struct Case {
    std::string source;
    std::string expected;
  };
  const Case cases[] = {
      {"if ( $a == 1 ) {\n  return 2 ;\n}", "if($a==1){return 2;}"},
      {"class A extends B { public function f ( $x ) { } }", "class A extends B{public function f($x){}}"},
      // spaces inside a literal survive, other white space inside it does not
      {"$s = 'a  b\tc';", "$s='a  bc';"},
      // every "#" becomes a space, also inside literals
      {"$s='a#b';# x", "$s='a b'; x"},
      // replacement texts are lower case
      {"RETURN $x;", "return $x;"},
      {"Class\tA{}", "class A{}"},
      {"<? $a=1; ?>", "$a=1;"},
      {"<?php $a=1;", "<?php$a=1;"},
      // line comments are not comments
      {"$a=1; // note\n$b=2;", "$a=1;//note$b=2;"},
      {"/* one\n two */$a=1;/**/$b=2;/* x */", "$a=1;$b=2;"},
      {"await $f();", "await $f();"},
      // "function\s" keeps the space before "(": such a function does not parse
      {"$f = async  function ( ) { } ;", "$f=async function (){};"},
      {"foreach ( $l as $k => $v ) { }", "foreach($l as $k=>$v){}"},
      {"} else\nif ($b) {", "}else if($b){"},
      {"$o = new  A ( ) ; delete $o->x ;", "$o=new A();delete $o->x;"},
      // the keyword rules do not look at word boundaries
      {"$renew = 1;", "$renew =1;"},
      {"$x = $y as $z;", "$x=$y as $z;"},
      // a literal that spans a line keeps its spaces but loses the line break
      {"$s = 'a \n b';", "$s='a  b';"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(preprocessed(c.source), c.expected) << c.source;
  }
}

TEST(Preprocessor, OnlySingleSpacesRemain) {
  // Unicode white space (no-break space, ideographic space, next line) is white space too.
  EXPECT_EQ(preprocessed("$a\u00a0=\u30001;\u0085$b\u2028=2;"), "$a=1;$b=2;");
}

TEST(Preprocessor, MapsPositionsBackToTheSource) {
  const std::u16string source = fromUtf8("if ( $a == 1 ) {\n  return 2 ;\n}\n/* c\n */ $b=3;");
  const PreprocessedText result = preprocess(source);
  ASSERT_EQ(toUtf8(result.text), "if($a==1){return 2;}$b=3;");
  ASSERT_EQ(result.origins.size(), result.text.size() + 1);
  struct Case {
    std::int32_t position;
    int line;
    int column;
  };
  const Case cases[] = {
      {0, 1, 1},    // "i"
      {4, 1, 7},    // "a"
      {10, 2, 3},   // "r" of return
      {16, 2, 9},   // the space after return is the source's line-break-free space
      {17, 2, 10},  // "2"
      {18, 2, 12},  // ";"
      {19, 3, 1},   // "}"
      {20, 5, 5},   // "$" of $b, after the comment
      {25, 5, 10},  // end of the text: end of the source
  };
  for (const Case& c : cases) {
    const SourceLocation location = result.locate(source, c.position);
    EXPECT_EQ(location.line, c.line) << c.position;
    EXPECT_EQ(location.column, c.column) << c.position;
  }
}

TEST(Preprocessor, SourceMapGivesBackEveryOrigin) {
  // Runs of consecutive origins, a repeated origin (a replacement longer than its match), a gap.
  const std::vector<std::vector<std::int32_t>> cases = {
      {}, {0}, {7}, {0, 1, 2, 5, 6, 9, 9, 10, 4}, {3, 3, 3}, {0, 2, 4, 6}};
  for (const std::vector<std::int32_t>& origins : cases) {
    const SourceMap map(origins);
    ASSERT_EQ(map.size(), origins.size());
    for (std::size_t i = 0; i < origins.size(); ++i) EXPECT_EQ(map[i], origins[i]) << i;
  }
}

TEST(Preprocessor, ColumnsCountCodePoints) {
  const std::u16string source = fromUtf8("$s='\xF0\x9F\x8E\xAC';\r\n$x=1;");
  const PreprocessedText result = preprocess(source);
  // the emoji is two code units but one column
  EXPECT_EQ(result.locate(source, 7).column, 7);  // ";"
  EXPECT_EQ(result.locate(source, 8).line, 2);    // "$x", after CR LF
  EXPECT_EQ(result.locate(source, 8).column, 1);
}

}  // namespace
}  // namespace tovi::frontend
