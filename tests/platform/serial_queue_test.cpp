/*
 * Checks SerialQueue: tasks run one at a time, in order, on a thread other than the caller's.
 * barrierAndWait and sync block until earlier work is done, but run inline when called from the
 * queue's own task. The tests also cover sync from pool workers, draining on destruction, deletion
 * from within a task and counting for an ActivityMonitor.
 */
#include "platform/serial_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/activity_monitor.h"
#include "platform/concurrent_queue.h"
#include "platform/semaphore.h"

namespace tovi::platform {
namespace {

using namespace std::chrono_literals;

TEST(SerialQueueTest, RunsTasksOneAtATimeInOrder) {
  SerialQueue queue("wkMessagesQueue");
  std::vector<int> order;  // unguarded on purpose: the queue must serialise
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 500; ++i) {
    queue.async([&, i] {
      // A second task entering while one is running would see a non-zero count.
      if (running.fetch_add(1) != 0) overlapped = true;
      // Occasional sleeps widen the window in which an overlapping task would be caught.
      if (i % 50 == 0) std::this_thread::sleep_for(1ms);
      order.push_back(i);
      running.fetch_sub(1);
    });
  }
  queue.barrierAndWait();
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 500u);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(order[i], i);
}

TEST(SerialQueueTest, BarrierAndWaitSeesEveryEarlierTaskDone) {
  SerialQueue queue("wkMessagesQueueMain");
  for (int round = 0; round < 100; ++round) {
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i) {
      queue.async([&, i] {
        // Delaying the first task makes a barrier that returned early more likely to see fewer
        // than 20.
        if (i == 0) std::this_thread::sleep_for(100us);
        done.fetch_add(1);
      });
    }
    queue.barrierAndWait();
    ASSERT_EQ(done.load(), 20) << "round " << round;
  }
}

TEST(SerialQueueTest, SyncRunsTheTaskOnTheQueueAndWaits) {
  SerialQueue queue("bridge");
  std::thread::id ranOn;
  bool wasCurrent = false;
  queue.sync([&] {
    ranOn = std::this_thread::get_id();
    wasCurrent = queue.isCurrent();
  });
  // sync must hand the task to the queue's thread rather than run it on the caller.
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(wasCurrent);
  EXPECT_FALSE(queue.isCurrent());
  EXPECT_EQ(queue.label(), "bridge");
}

TEST(SerialQueueTest, SyncAndBarrierOnTheQueueItselfRunInline) {
  SerialQueue queue("self");
  int steps = 0;
  queue.sync([&] {
    // From inside a queue task, a sync or barrier that waited for the queue would wait on itself
    // and never return.
    queue.sync([&] { ++steps; });
    queue.barrierAndWait();
    ++steps;
  });
  EXPECT_EQ(steps, 2);
}

TEST(SerialQueueTest, SyncFromPoolWorkersWhoseTaskNeedsThePool) {
  // Each serial task waits for a pool task, while every pool worker is itself waiting in sync():
  // only a pool that replaces its blocked workers gets through.
  ConcurrentQueue pool("interpretationQueue", {.workers = 2});
  SerialQueue serial("wkMessagesQueue");
  constexpr int kCallers = 50;
  std::atomic<int> finished{0};
  Semaphore allDone;
  for (int i = 0; i < kCallers; ++i) {
    pool.async([&] {
      serial.sync([&] {
        Semaphore answered;
        pool.async([&] { answered.signal(); });
        answered.wait();
      });
      // Only the last caller to finish sees its count reach kCallers and signals.
      if (finished.fetch_add(1) + 1 == kCallers) allDone.signal();
    });
  }
  allDone.wait();
  EXPECT_EQ(finished.load(), kCallers);
}

TEST(SerialQueueTest, DestructorRunsQueuedTasksFirst) {
  std::atomic<int> runs{0};
  {
    SerialQueue queue("short-lived");
    for (int i = 0; i < 100; ++i) queue.async([&] { runs.fetch_add(1); });
  }
  EXPECT_EQ(runs.load(), 100);
}

TEST(SerialQueueTest, MayBeDestroyedByItsOwnTask) {
  auto* queue = new SerialQueue("self-destroying");
  std::atomic<int> runs{0};
  Semaphore done;
  Semaphore all_queued;  // the deletion must not overtake the last enqueue
  queue->async([&] {
    all_queued.wait();
    runs.fetch_add(1);
  });
  // Captures the pointer by value: the queue object is gone after this task runs.
  queue->async([&, queue] { delete queue; });
  queue->async([&] {
    runs.fetch_add(1);  // queued before the deletion: still runs
    done.signal();
  });
  all_queued.signal();
  done.wait();
  EXPECT_EQ(runs.load(), 2);
}

TEST(SerialQueueTest, CountsTasksForTheMonitor) {
  ActivityMonitor monitor;
  SerialQueue queue("counted", &monitor);
  std::atomic<int> runs{0};
  Semaphore gate;
  queue.async([&] { gate.wait(); });
  queue.async([&] { runs.fetch_add(1); });
  // With the first task held at the gate, both queued tasks still count as work, so the monitor
  // cannot report idle.
  EXPECT_FALSE(monitor.isIdle());
  gate.signal();
  monitor.waitUntilIdle();
  EXPECT_EQ(runs.load(), 1);
}

}  // namespace
}  // namespace tovi::platform
