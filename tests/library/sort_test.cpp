// "sort" blocks its worker on every comparator call; the blocking-aware wait lets the pool run the
// comparator meanwhile, so sorting never starves the queue, even with a single worker and with
// several sorts waiting at once.
#include <gtest/gtest.h>

#include <fstream>

#include "script_run.h"

namespace tovi::library::testing {
namespace {

TEST(Sort, CompletesOnASingleWorker) {
  interpreter::RunOptions options;
  options.workers = 1;
  const std::filesystem::path path = std::filesystem::path(TOVI_TEST_DATA_DIR) / "sort.php";
  const ScriptRun run = runScriptFile(path, {}, options);
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(run.lines, expectedLines(readFile(path)));
}

TEST(Sort, SeveralSortsWaitAtOnce) {
  const std::string source = R"(
$done = ['start' => 1];
$sortOne = function($seed) {
  $list = [];
  for ($i = 0; $i < 200; $i++) {
    $list[] = $math->random_number(0, 1000);
  }
  $object->sort($list, function($a, $b) {
    if ($a < $b) {
      return 1;
    }
    if ($a > $b) {
      return -1;
    }
    return 0;
  });
  $ordered = 1;
  for ($i = 1; $i < 200; $i++) {
    if ($list[$i - 1] > $list[$i]) {
      $ordered = 0;
    }
  }
  $done['sort' . $seed] = $ordered;
};
for ($k = 0; $k < 4; $k++) {
  $object->dispatch($sortOne, [$k]);
}
while ($done->length < 5) {
  $spin = 1;
}
$object->log($done['sort0'] + $done['sort1'] + $done['sort2'] + $done['sort3']);
)";
  for (unsigned workers : {1u, 2u}) {
    interpreter::RunOptions options;
    options.workers = workers;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "tovi-library-parallel-sorts.php";
    std::ofstream(path) << source;
    const ScriptRun run = runScriptFile(path, {}, options);
    EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
    EXPECT_EQ(run.lines, (std::vector<std::string>{"4"})) << workers << " workers";
  }
}

}  // namespace
}  // namespace tovi::library::testing
