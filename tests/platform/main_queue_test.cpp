/*
 * Runs one shared set of typed tests against two main-queue implementations: RunLoopMainQueue, and
 * GlibMainQueue over a private GMainContext. Each driver owns an ActivityMonitor and a queue that
 * reports to it, and offers runUntil and runUntilIdle so every test can turn the loop on the
 * test's own thread until a condition holds or a deadline passes. The tests post work from other
 * threads, call postAndWait from pool workers and start or cancel timers, then use the monitor's
 * idle state to know that all outstanding work has finished. The last four tests cover
 * RunLoopMainQueue alone: run and quit, deadlines, wake and nested runs.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/activity_monitor.h"
#include "platform/concurrent_queue.h"
#include "platform/glib_main_queue.h"
#include "platform/run_loop_main_queue.h"
#include "platform/semaphore.h"

namespace tovi::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Both drivers behind one test surface: the queue, and a way to drive it until a condition holds.
struct RunLoopDriver {
  // Members are built in declaration order, so the monitor exists before the queue is given its
  // address and is destroyed after the queue.
  ActivityMonitor monitor;
  RunLoopMainQueue queue{&monitor};

  bool runUntil(const std::function<bool()>& done, Clock::duration timeout = 20s) {
    return queue.runUntil(done, Clock::now() + timeout);
  }
  bool runUntilIdle(Clock::duration timeout = 20s) {
    return queue.runUntilIdle(monitor, Clock::now() + timeout);
  }
};

struct GlibDriver {
  // Declared before the queue so the context is already created when GlibMainQueue receives it.
  GMainContext* context = g_main_context_new();
  ActivityMonitor monitor;
  GlibMainQueue queue{context, &monitor};

  ~GlibDriver() { g_main_context_unref(context); }

  bool runUntil(const std::function<bool()>& done, Clock::duration timeout = 20s) {
    const Clock::time_point deadline = Clock::now() + timeout;
    // Iterations block; a periodic source bounds each one so the deadline is seen.
    GSource* tick = g_timeout_source_new(5);
    g_source_set_callback(
        tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(tick, context);
    bool result;
    for (;;) {
      if (done()) {
        result = true;
        break;
      }
      if (Clock::now() >= deadline) {
        result = false;
        break;
      }
      g_main_context_iteration(context, TRUE);
    }
    // Destroy detaches the tick from the context, and unref drops the reference that
    // g_timeout_source_new returned; both are needed, or the source stays attached and keeps
    // waking later runs.
    g_source_destroy(tick);
    g_source_unref(tick);
    return result;
  }
  bool runUntilIdle(Clock::duration timeout = 20s) {
    // Unlike the run-loop driver, idleness here is judged only by polling the monitor between
    // iterations.
    return runUntil([this] { return monitor.isIdle(); }, timeout);
  }
};

template <typename Driver>
class MainQueueTest : public ::testing::Test {
 protected:
  Driver driver;
  MainQueue& queue() { return driver.queue; }
};

using Drivers = ::testing::Types<RunLoopDriver, GlibDriver>;
// Each TYPED_TEST below is instantiated once per driver type.
TYPED_TEST_SUITE(MainQueueTest, Drivers);

TYPED_TEST(MainQueueTest, PostedTasksRunInOrderOnTheMainThread) {
  std::vector<int> order;
  std::atomic<bool> offMain{false};
  // The poster is joined before the loop turns, so all 100 tasks are already queued; order is
  // written only by those tasks, which run on the main thread.
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) {
      this->queue().post([&, i] {
        if (!this->queue().isMainThread()) offMain = true;
        order.push_back(i);
      });
    }
  });
  poster.join();
  ASSERT_TRUE(this->driver.runUntil([&] { return order.size() == 100; }));
  EXPECT_FALSE(offMain);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(order[i], i);
}

TYPED_TEST(MainQueueTest, PostAndWaitFromWorkersReturns) {
  // The pool reports to the same monitor, so runUntilIdle waits for the workers too. Forty callers
  // share two workers, and each caller blocks in postAndWait until the main loop, turned by
  // runUntilIdle, has run its task.
  ConcurrentQueue pool("interpretationQueue", {.workers = 2, .monitor = &this->driver.monitor});
  constexpr int kCallers = 40;
  std::atomic<int> returned{0};
  int ranOnMain = 0;  // main thread only
  for (int i = 0; i < kCallers; ++i) {
    pool.async([&] {
      int seen = -1;
      this->queue().postAndWait([&] {
        if (this->queue().isMainThread()) ++ranOnMain;
        seen = 1;
      });
      if (seen == 1) returned.fetch_add(1);  // the task finished before postAndWait returned
    });
  }
  ASSERT_TRUE(this->driver.runUntilIdle());
  EXPECT_EQ(returned.load(), kCallers);
  EXPECT_EQ(ranOnMain, kCallers);
}

TYPED_TEST(MainQueueTest, PostAndWaitOnTheMainThreadRunsInline) {
  bool ran = false;
  // The test body runs on the thread that made the queue, so it counts as the main thread and
  // postAndWait must not queue the task and deadlock.
  EXPECT_TRUE(this->queue().isMainThread());
  this->queue().postAndWait([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TYPED_TEST(MainQueueTest, TimersFireInOrderOfDueTime) {
  // Started in scrambled order; of the two with the same delay, the one started first is due first.
  const std::vector<std::pair<int, int>> delaysAndNames = {{60, 6}, {10, 1}, {40, 4},
                                                           {20, 2}, {40, 5}, {30, 3}};
  std::vector<int> fired;
  std::vector<Timer> timers;
  // Worked order by due time: 10 (1), 20 (2), 30 (3), 40 (4, started before 5), 40 (5), 60 (6).
  for (auto [delay, name] : delaysAndNames) {
    timers.push_back(this->queue().startTimer(std::chrono::milliseconds(delay), TimerRepeat::once,
                                              [&fired, name] { fired.push_back(name); }));
  }
  ASSERT_TRUE(this->driver.runUntilIdle());
  EXPECT_EQ(fired, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  for (const Timer& timer : timers) EXPECT_FALSE(timer.isActive());
}

TYPED_TEST(MainQueueTest, OneShotTimerWaitsForItsDueTime) {
  const Clock::time_point start = Clock::now();
  Clock::time_point firedAt;
  Timer timer = this->queue().startTimer(30ms, TimerRepeat::once, [&] { firedAt = Clock::now(); });
  EXPECT_TRUE(timer.isActive());
  ASSERT_TRUE(this->driver.runUntilIdle());
  EXPECT_GE(firedAt - start, 30ms);
}

TYPED_TEST(MainQueueTest, RepeatingTimerRepeatsUntilCancelled) {
  int ticks = 0;
  // Declared before the callback so the lambda can capture it by reference and cancel it on the
  // fifth tick.
  Timer timer;
  timer = this->queue().startTimer(2ms, TimerRepeat::repeating, [&] {
    if (++ticks == 5) timer.cancel();
  });
  ASSERT_TRUE(this->driver.runUntilIdle());  // idle only once the timer is cancelled
  EXPECT_EQ(ticks, 5);
  EXPECT_FALSE(timer.isActive());
}

TYPED_TEST(MainQueueTest, TimerCancelledFromAnotherThreadStopsAndReleasesIdle) {
  std::atomic<int> ticks{0};
  Timer timer = this->queue().startTimer(1ms, TimerRepeat::repeating, [&] { ticks.fetch_add(1); });
  Timer never =
      this->queue().startTimer(1h, TimerRepeat::once, [] { ADD_FAILURE() << "cancelled timer fired"; });
  std::thread canceller([&] {
    while (ticks.load() < 3) std::this_thread::sleep_for(1ms);
    timer.cancel();
    never.cancel();
  });
  // The hour-long timer must not keep the loop from seeing idle once it is cancelled.
  ASSERT_TRUE(this->driver.runUntilIdle());
  canceller.join();
  const int ticksAtCancel = ticks.load();
  bool waited = false;
  this->queue().startTimer(20ms, TimerRepeat::once, [&] { waited = true; });
  ASSERT_TRUE(this->driver.runUntilIdle());
  EXPECT_TRUE(waited);
  EXPECT_LE(ticks.load(), ticksAtCancel + 1);  // at most the run in progress at cancel time
}

TYPED_TEST(MainQueueTest, ActiveTimerKeepsTheQueueBusy) {
  Timer timer = this->queue().startTimer(1ms, TimerRepeat::repeating, [] {});
  // A repeating timer never lets the monitor go idle, so this call must give up at its 50 ms
  // deadline and return false.
  EXPECT_FALSE(this->driver.runUntilIdle(50ms));
  timer.cancel();
  EXPECT_TRUE(this->driver.runUntilIdle());
}

TEST(RunLoopMainQueueTest, RunReturnsAfterQuitFromAnotherThread) {
  RunLoopMainQueue queue;
  int posted = 0;
  queue.post([&] { ++posted; });
  std::thread quitter([&] {
    std::this_thread::sleep_for(10ms);
    queue.post([&] { ++posted; });
    queue.quit();
  });
  // run blocks until quit; the quitter posts before quitting, so both tasks have run by the time
  // run returns, giving 2.
  queue.run();
  quitter.join();
  EXPECT_EQ(posted, 2);
}

TEST(RunLoopMainQueueTest, RunUntilStopsAtItsDeadline) {
  RunLoopMainQueue queue;
  const Clock::time_point start = Clock::now();
  // The condition never holds, so the call may only return false once the 30 ms deadline has
  // passed.
  EXPECT_FALSE(queue.runUntil([] { return false; }, start + 30ms));
  EXPECT_GE(Clock::now() - start, 30ms);
}

TEST(RunLoopMainQueueTest, WakeMakesTheLoopCheckItsConditionAgain) {
  RunLoopMainQueue queue;
  std::atomic<bool> flag{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(10ms);
    flag = true;
    // No task is posted, so only the wake makes the sleeping loop evaluate the flag again.
    queue.wake();
  });
  EXPECT_TRUE(queue.runUntil([&] { return flag.load(); }, Clock::now() + 20s));
  setter.join();
}

TEST(RunLoopMainQueueTest, NestedRunFromATaskKeepsOrder) {
  RunLoopMainQueue queue;
  std::vector<int> order;
  bool innerDone = false;
  queue.post([&] {
    order.push_back(1);
    queue.post([&] {
      order.push_back(3);
      innerDone = true;
    });
    // This inner run starts while task 1 is still running and first runs task 2, already queued,
    // then task 3, so the order is 1, 2, 3.
    queue.runUntil([&] { return innerDone; }, Clock::now() + 20s);
  });
  queue.post([&] { order.push_back(2); });
  queue.runUntil([&] { return order.size() == 3; }, Clock::now() + 20s);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace tovi::platform
