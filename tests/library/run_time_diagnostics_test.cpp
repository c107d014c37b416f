// Run-time diagnostics name what is wrong and where it stands in the script: "new" of a class nobody
// declared, a built-in called the wrong way, and text the loader left out of a file's tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_run.h"

namespace tovi::library::testing {
namespace {

struct RunTimeCase {
  std::string what;
  std::string source;
  std::vector<std::string> lines;  // what "log" must write
  std::string diagnostic;          // after "<path>"
};

TEST(RunTimeDiagnostics, NameWhatIsMissingAndWhere) {
  const RunTimeCase cases[] = {
      {"new of an unknown class, top level",
       "$x = new nosuch();\n$object->log($object->typeof($x));\n",
       {"undefined"},
       ":1:6: new: no class named 'nosuch'"},
      {"new of an unknown class, in a method",
       "class maker {\n  public function make() {\n    return new widgt();\n  }\n}\n"
       "$m = new maker();\n$object->log($object->typeof($m->make()));\n",
       {"undefined"},
       ":3:12: new: no class named 'widgt'"},
      {"a built-in misused, top level",
       "$l = 5;\n$object->sort($l, 3);\n$object->log($l);\n",
       {"5"},
       ":2:14: sort: needs a list and a comparator function, got the number 5 and the number 3"},
      {"a built-in misused, in a function",
       "$f = function($l) {\n  $object->sort($l, 'no');\n  return 1;\n};\n$object->log($f(5));\n",
       {"1"},
       ":2:16: sort: needs a list and a comparator function"},
      {"a class after the first statement",
       "$x = 1;\n$object->log($x);\nclass el {\n  public $tag = 1;\n}\n$object->log(2);\n",
       {"1"},
       ":3:1: warning: the text from line 3:1 on was not parsed; hint: a class declared after the first "
       "statement"},
  };
  for (const RunTimeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path path = tovi::testing::writeTemporaryScript("diagnosed", c.source);
    const ScriptRun run = runScriptFile(path);
    EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
    EXPECT_EQ(run.lines, c.lines);
    ASSERT_EQ(run.diagnostics.size(), 1u) << (run.diagnostics.empty() ? "" : run.diagnostics[0]);
    EXPECT_EQ(run.diagnostics[0].rfind(path.string() + c.diagnostic, 0), 0u) << run.diagnostics[0];
  }
}

TEST(RunTimeDiagnostics, ACallInADispatchedFunctionNamesItsPlace) {
  // "dispatch" calls the function from native code; the misuse inside it is the script's own call.
  const std::filesystem::path path = tovi::testing::writeTemporaryScript(
      "dispatched", "$f = function($l) {\n  $object->sort($l, 3);\n};\n$object->dispatch($f, [5]);\n");
  const ScriptRun run = runScriptFile(path);
  ASSERT_EQ(run.diagnostics.size(), 1u);
  EXPECT_EQ(run.diagnostics[0].rfind(path.string() + ":2:16: sort: ", 0), 0u) << run.diagnostics[0];
}

}  // namespace
}  // namespace tovi::library::testing
