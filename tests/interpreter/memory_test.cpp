// Memory: a finished run gives back what it used, so running a program again and again does not grow
// the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/script_fixtures.h"

namespace tovi::interpreter::testing {
namespace {

using namespace tovi::testing;

long residentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs the program twenty times in this process; the resident size after the last run stays within a
// fifth of the size after the warm-up runs. The warm-up lets the allocator's per-thread arenas and the
// workers a busy machine makes settle; a run that keeps what it used grows the process by far more.
void expectFlatOverRepeatedRuns(const std::filesystem::path& script, const std::vector<std::string>& lines) {
  constexpr int kWarmUpRuns = 4;
  long afterWarmUp = 0;
  for (int run = 0; run < 20; ++run) {
    const ScriptRun result = runFile(script);
    ASSERT_EQ(result.outcome.status, RunStatus::completed) << result.outcome.message;
    ASSERT_EQ(result.lines, lines);
    if (run == kWarmUpRuns - 1) afterWarmUp = residentKilobytes();
  }
  const long afterLast = residentKilobytes();
  EXPECT_LE(afterLast, afterWarmUp + afterWarmUp / 5)
      << "after the warm-up: " << afterWarmUp << " KiB, after the last run: " << afterLast << " KiB";
}

TEST(Memory, RepeatedRunsOfALoopProgramDoNotGrowTheProcess) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer's own bookkeeping dominates the resident size";
#endif
  const auto script = writeTemporaryScript("memory_loop", R"(
$i = 0;
$sum = 0;
$text = '';
while ($i < 10000) {
  $sum = $sum + $i;
  $text = $i . ':' . $sum;
  $i++;
}
$object->log($sum);
)");
  expectFlatOverRepeatedRuns(script, {"49995000"});
}

TEST(Memory, RepeatedRunsOfAProgramWithClassesDoNotGrowTheProcess) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer's own bookkeeping dominates the resident size";
#endif
  const auto script = writeTemporaryScript("memory_classes", R"(
class node {
  public $tag = 'div';
  public $children = [];
  public function add($child) {
    $this->children[]= $child;
    return $this;
  }
  public function render() {
    $out = '<' . $this->tag . '>';
    foreach ($this->children as $c) {
      $out .= $c->render();
    }
    return $out . '</' . $this->tag . '>';
  }
}
class leaf extends node {
  public $tag = 'span';
}
$root = new node();
$want = '<div>';
$i = 0;
while ($i < 300) {
  $root->add(new leaf());
  $want .= '<span></span>';
  $i++;
}
$object->log($root->render() == $want . '</div>');
)");
  expectFlatOverRepeatedRuns(script, {"1"});
}

}  // namespace
}  // namespace tovi::interpreter::testing
