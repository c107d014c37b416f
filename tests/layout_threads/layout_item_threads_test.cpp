// Layout items from many script chains at once while the main thread animates and resizes the window:
// the boxes and views are touched only on the main thread (the race checker runs these tests), and
// every box a chain made is there at the end.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "interpreter/interpretation.h"
#include "layout/headless_layout_window.h"
#include "library/headless_host.h"
#include "library/native_globals.h"
#include "platform/activity_monitor.h"
#include "platform/run_loop_main_queue.h"
#include "support/script_fixtures.h"

namespace tovi::layout {
namespace {

constexpr int kChains = 8;
constexpr int kBoxesPerChain = 12;

// Each chain makes boxes under one parent, redefines them, reads their frames and asks for a
// recalculation, in turn with the other chains.
const char* const kProgram = R"(
$window = $object->get_layout();
$parent = $window->make(0, ['set_rectangle' => [0, 0, 0, 0], 'overflow' => 1]);
$finished = 0;
$chain = function($n) {
  $i = 0;
  while ($i < 12) {
    $box = $parent->make(0, ['set_width' => 10 + $n, 'set_height' => 5]);
    $box->set_box(['set_width' => 20 + $n, 'set_height' => 6]);
    $frame = $box->get_result();
    $want = 20 + $n;
    $width = $frame['size']['width'];
    if ($width == $want) {
      $same = 1;
    } else {
      $object->log('chain ' . $n . ' read width ' . $width);
    }
    $parent->calculate_layout();
    $window->animate(0.05, [0, 0, 1, 1]);
    $i = $i + 1;
  }
  $object->log('chain done');
};
$n = 0;
while ($n < 8) {
  $object->dispatch($chain, [$n]);
  $n = $n + 1;
}
)";

// Resizes the window and starts an animation of the whole tree, again and again, until the chains
// have made every box (or a generous number of rounds has passed).
void keepMoving(HeadlessLayoutWindow& window, platform::MainQueue& queue, int round) {
  const auto& container = window.layout()->windowContainer;
  const bool complete =
      !container->children.empty() &&
      container->children[0]->children.size() == static_cast<std::size_t>(kChains * kBoxesPerChain);
  if (complete || round > 20000) return;
  window.resize(round % 2 == 0 ? 800 : 1040, round % 2 == 0 ? 600 : 1480);
  window.layout()->rootLayoutBox->recalculateLayout(true, 0.01, 0.47, 0.53, 0.31, 0.96, {}, {});
  queue.post([&window, &queue, round] { keepMoving(window, queue, round + 1); });
}

TEST(LayoutItemThreadsTest, ChainsOfItemCallsUnderOneParentWhileTheWindowMoves) {
  const std::filesystem::path path = tovi::testing::writeTemporaryScript("layout_chains.php", kProgram);
  std::unique_ptr<HeadlessLayoutWindow> window;
  std::size_t madeBoxes = 0;
  interpreter::RunOptions options;
  options.files = {path};
  options.nativeGlobals = library::nativeGlobals(library::HeadlessHost::services());
  options.beforeStart = [&window](interpreter::PHPInterpretation& interpretation) {
    auto* queue = dynamic_cast<platform::RunLoopMainQueue*>(interpretation.mainQueue());
    ASSERT_NE(queue, nullptr);
    window = std::make_unique<HeadlessLayoutWindow>(*queue, 1040, 1480);
    window->attach(values::Ref<interpreter::PHPInterpretation>(&interpretation));
    queue->post([&window, queue] { keepMoving(*window, *queue, 0); });
  };
  options.afterEnd = [&window, &madeBoxes](interpreter::PHPInterpretation& interpretation) {
    const auto& container = window->layout()->windowContainer;
    if (!container->children.empty()) madeBoxes = container->children[0]->children.size();
    interpretation.setMainLayoutItem(nullptr);
    window.reset();
  };
  const tovi::testing::ScriptRun run = tovi::testing::runCollecting(options);
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(run.lines, std::vector<std::string>(kChains, "chain done"));
  EXPECT_EQ(madeBoxes, static_cast<std::size_t>(kChains * kBoxesPerChain));
}

TEST(LayoutItemThreadsTest, VideoBoxesAddedFromWorkersAndTheMainThread) {
  platform::ActivityMonitor monitor;
  platform::RunLoopMainQueue queue(&monitor);
  HeadlessLayoutWindow window(queue, 800, 600);
  window.attach(nullptr);
  ContentLayout& layout = *window.layout();
  std::vector<std::shared_ptr<LayoutBox>> boxes;
  for (int i = 0; i < 5; ++i) boxes.push_back(std::make_shared<LayoutBox>(layout.context()));
  layout.addVideoViewLayout(boxes[0]);
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int i = 1; i < 5; ++i) {
    workers.emplace_back([&, i] {
      layout.addVideoViewLayout(boxes[static_cast<std::size_t>(i)]);
      ++done;
      queue.wake();
    });
  }
  queue.runUntil([&] { return done.load() == 4; });
  for (std::thread& worker : workers) worker.join();
  queue.runUntilIdle(monitor);
  EXPECT_EQ(layout.videoViewLayoutBox->children.size(), 5u);
  for (const auto& box : boxes) {
    ASSERT_TRUE(box->mainView);
    EXPECT_EQ(box->mainView->superview(), layout.videoViewClickView.get());
    EXPECT_EQ(box->mainView->frame(), (platform::Rect{0, 0, 800, 600}));
  }
}

}  // namespace
}  // namespace tovi::layout
