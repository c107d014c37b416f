#include "platform/concurrent_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/activity_monitor.h"
#include "platform/semaphore.h"

namespace tovi::platform {
namespace {

using namespace std::chrono_literals;

// Each step enqueues the next one from the worker that runs it, as script continuations do.
struct Chain {
  Chain(ConcurrentQueue& queue, long length) : queue(queue), length(length) {}

  ConcurrentQueue& queue;
  const long length;
  long steps = 0;  // only ever touched by the step that runs
  Semaphore done;

  void step() {
    if (++steps == length) {
      done.signal();
      return;
    }
    queue.async([this] { step(); });
  }
};

TEST(ConcurrentQueueTest, ChainOfAMillionTasksCompletes) {
  ConcurrentQueue queue("interpretationQueue");
  Chain chain(queue, 1'000'000);
  queue.async([&chain] { chain.step(); });
  chain.done.wait();
  EXPECT_EQ(chain.steps, 1'000'000);
}

TEST(ConcurrentQueueTest, RunsEveryTaskSubmittedFromOutsideExactlyOnce) {
  constexpr int kTasks = 20'000;
  ConcurrentQueue queue("fan-out", {.workers = 2});
  std::vector<std::atomic<int>> runs(kTasks);
  std::atomic<int> finished{0};
  Semaphore done;
  for (int i = 0; i < kTasks; ++i) {
    queue.async([&, i] {
      runs[i].fetch_add(1, std::memory_order_relaxed);
      if (finished.fetch_add(1) + 1 == kTasks) done.signal();
    });
  }
  done.wait();
  for (int i = 0; i < kTasks; ++i) ASSERT_EQ(runs[i].load(), 1) << "task " << i;
}

TEST(ConcurrentQueueTest, DeliveryIsNeverOnTheCallersStack) {
  // One worker, so the successor could only run early by running inside async() itself.
  ConcurrentQueue queue("one", {.workers = 1});
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> ranOnCaller{false};
  bool predecessorReturned = false;
  bool successorSawReturn = false;
  Semaphore done;
  queue.async([&] {
    ranOnCaller = std::this_thread::get_id() == caller;
    queue.async([&] {
      successorSawReturn = predecessorReturned;
      done.signal();
    });
    predecessorReturned = true;
  });
  done.wait();
  EXPECT_FALSE(ranOnCaller);
  EXPECT_TRUE(successorSawReturn);
}

TEST(ConcurrentQueueTest, TasksEnqueuedByOneWorkerSpreadToTheOthers) {
  // Two tasks that only finish once both run at the same time: the second must leave its
  // enqueuer's worker. The wait is a plain spin, so the pool gets no blocking hint.
  ConcurrentQueue queue("spread", {.workers = 2});
  std::atomic<int> arrived{0};
  std::atomic<int> metOther{0};
  Semaphore done;
  auto rendezvous = [&] {
    arrived.fetch_add(1);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (arrived.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (arrived.load() == 2) metOther.fetch_add(1);
    done.signal();
  };
  queue.async([&] {
    queue.async(rendezvous);
    queue.async(rendezvous);
  });
  done.wait();
  done.wait();
  EXPECT_EQ(metOther.load(), 2);
}

TEST(ConcurrentQueueTest, RunsNoMoreTasksAtOnceThanItHasWorkers) {
  ConcurrentQueue queue("capped", {.workers = 2});
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  ActivityMonitor monitor;
  for (int i = 0; i < 200; ++i) {
    auto activity = std::make_shared<ActivityMonitor::Activity>(monitor.hold());
    queue.async([&, activity] {
      int now = running.fetch_add(1) + 1;
      int seen = mostAtOnce.load();
      while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(100us);  // not one of our waits: the worker stays busy
      running.fetch_sub(1);
    });
  }
  monitor.waitUntilIdle();
  EXPECT_LE(mostAtOnce.load(), 2);
  EXPECT_GE(mostAtOnce.load(), 1);
}

TEST(ConcurrentQueueTest, EndlessChainDoesNotStarveOtherWork) {
  // One worker: a chain that runs until another task stops it, and a second chain that must get
  // its share meanwhile, and a task from outside that must get in at all.
  ConcurrentQueue queue("fair", {.workers = 1});
  std::atomic<bool> stop{false};
  std::atomic<long> otherSteps{0};
  Semaphore endlessDone;
  std::function<void()> endless = [&] {
    if (stop.load()) {
      endlessDone.signal();
      return;
    }
    queue.async([&] { endless(); });
  };
  std::function<void()> other = [&] {
    if (otherSteps.fetch_add(1) + 1 < 1000) queue.async([&] { other(); });
  };
  queue.async([&] {
    queue.async([&] { endless(); });
    queue.async([&] { other(); });
  });
  while (otherSteps.load() < 1000) std::this_thread::sleep_for(1ms);
  queue.async([&] { stop = true; });
  endlessDone.wait();
  EXPECT_EQ(otherSteps.load(), 1000);
}

// Every waiting task holds a thread. ThreadSanitizer needs about eight memory mappings per thread,
// so under it the kernel's default limit of 65530 mappings stops a process near 8000 threads, and it
// spends milliseconds starting each one.
#if defined(__SANITIZE_THREAD__)
constexpr int kBlockedWaiters = 2'000;
#else
constexpr int kBlockedWaiters = 10'000;
#endif

TEST(ConcurrentQueueTest, TenThousandTasksBlockedOnLaterTasksAllComplete) {
  constexpr int kWaiters = kBlockedWaiters;
  ConcurrentQueue queue("blocking", {.workers = 2});
  std::vector<std::unique_ptr<Semaphore>> gates;
  for (int i = 0; i < kWaiters; ++i) gates.push_back(std::make_unique<Semaphore>());
  std::atomic<int> released{0};
  Semaphore allReleased;
  for (int i = 0; i < kWaiters; ++i) {
    queue.async([&, i] {
      gates[i]->wait();
      if (released.fetch_add(1) + 1 == kWaiters) allReleased.signal();
    });
  }
  // Only submitted now, behind every waiter.
  for (int i = 0; i < kWaiters; ++i) queue.async([&, i] { gates[i]->signal(); });
  allReleased.wait();
  EXPECT_EQ(released.load(), kWaiters);
}

TEST(ConcurrentQueueTest, WorkerWaitingForItsOwnSuccessorProceeds) {
  // As "sort" does: each comparison is a task the waiting worker enqueued itself, so it sits in that
  // worker's own queue when the wait starts. One worker makes any lost hand-over hang.
  ConcurrentQueue queue("sort", {.workers = 1});
  Semaphore finished;
  int comparisons = 0;
  queue.async([&] {
    for (int i = 0; i < 2000; ++i) {
      Semaphore compared;
      queue.async([&] {
        ++comparisons;
        compared.signal();
      });
      compared.wait();
    }
    finished.signal();
  });
  finished.wait();
  EXPECT_EQ(comparisons, 2000);
}

TEST(ConcurrentQueueTest, NestedWaitsAcrossManyLevelsComplete) {
  // Each level waits for the next one, which is submitted from inside the waiting task.
  ConcurrentQueue queue("nested", {.workers = 2});
  constexpr int kDepth = 300;
  std::function<void(int, Semaphore*)> level = [&](int depth, Semaphore* parent) {
    if (depth < kDepth) {
      Semaphore child;
      queue.async([&, depth] { level(depth + 1, &child); });
      child.wait();
    }
    parent->signal();
  };
  Semaphore top;
  queue.async([&] { level(0, &top); });
  top.wait();
}

TEST(ConcurrentQueueTest, DestructorRunsEveryQueuedTask) {
  std::atomic<int> runs{0};
  {
    ConcurrentQueue queue("draining", {.workers = 2});
    for (int i = 0; i < 1000; ++i) {
      queue.async([&] {
        std::this_thread::sleep_for(1us);
        runs.fetch_add(1);
      });
    }
  }
  EXPECT_EQ(runs.load(), 1000);
}

TEST(ConcurrentQueueTest, KnowsItsOwnWorkers) {
  ConcurrentQueue queue("interpretationQueue", {.workers = 3});
  ConcurrentQueue other("other", {.workers = 1});
  EXPECT_EQ(queue.label(), "interpretationQueue");
  EXPECT_EQ(queue.workerCount(), 3u);
  EXPECT_FALSE(queue.isCurrent());
  std::atomic<bool> onOwn{false};
  std::atomic<bool> onOther{true};
  Semaphore done;
  queue.async([&] {
    onOwn = queue.isCurrent();
    onOther = other.isCurrent();
    done.signal();
  });
  done.wait();
  EXPECT_TRUE(onOwn);
  EXPECT_FALSE(onOther);
}

TEST(ConcurrentQueueTest, CountsTasksUntilTheyHaveReturned) {
  ActivityMonitor monitor;
  ConcurrentQueue queue("counted", {.workers = 2, .monitor = &monitor});
  // Every step but the last enqueues two more and only then counts itself: the monitor must never
  // read idle between a step and the ones it enqueued.
  struct Step {
    ConcurrentQueue& queue;
    std::atomic<int>& stepsRun;
    int left;
    void operator()() {
      if (left > 0) {
        queue.async(Step{queue, stepsRun, left - 1});
        queue.async(Step{queue, stepsRun, 0});
      }
      stepsRun.fetch_add(1);
    }
  };
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> stepsRun{0};
    queue.async(Step{queue, stepsRun, 20});
    monitor.waitUntilIdle();
    ASSERT_EQ(stepsRun.load(), 41) << "round " << round;
  }
}

}  // namespace
}  // namespace tovi::platform
