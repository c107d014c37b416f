/*
 * Exercises ActivityMonitor, which counts outstanding work and reports idle when that count falls
 * to zero. Work is counted through held Activity objects, through begin/end pairs, and through
 * tasks on the main, serial and concurrent queues that were given the monitor. runUntilIdle on the
 * main queue returns true once nothing is outstanding, and false when its deadline passes first.
 */
#include "platform/activity_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/concurrent_queue.h"
#include "platform/run_loop_main_queue.h"
#include "platform/semaphore.h"
#include "platform/serial_queue.h"

namespace tovi::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(ActivityMonitorTest, HeldActivitiesCountUntilReleased) {
  ActivityMonitor monitor;
  EXPECT_TRUE(monitor.isIdle());
  ActivityMonitor::Activity first = monitor.hold();
  ActivityMonitor::Activity second = monitor.hold();
  EXPECT_EQ(monitor.outstanding(), 2);
  // Moving an Activity carries its hold over: the count stays at 2 rather than growing.
  ActivityMonitor::Activity moved = std::move(first);
  EXPECT_EQ(monitor.outstanding(), 2);
  moved.release();
  moved.release();  // once only
  // second is still held, so the monitor is not idle and the 10 ms wait below times out with
  // false.
  EXPECT_FALSE(monitor.isIdle());
  EXPECT_FALSE(monitor.waitUntilIdleUntil(Clock::now() + 10ms));
  std::thread releaser([&] {
    std::this_thread::sleep_for(10ms);
    second.release();
  });
  // Returns once the other thread releases second, about 10 ms later.
  monitor.waitUntilIdle();
  EXPECT_TRUE(monitor.isIdle());
  releaser.join();
}

TEST(ActivityMonitorTest, ObserversHearEachTransitionToIdle) {
  ActivityMonitor monitor;
  int calls = 0;
  auto id = monitor.addIdleObserver([&] { ++calls; });
  monitor.begin();
  monitor.begin();
  // Two begins and one end leave one activity outstanding, so the observer has not fired yet; the
  // next end reaches zero and fires it once.
  monitor.end();
  EXPECT_EQ(calls, 0);
  monitor.end();
  EXPECT_EQ(calls, 1);
  // A removed observer is not called at the next transition to idle.
  monitor.removeIdleObserver(id);
  monitor.begin();
  monitor.end();
  EXPECT_EQ(calls, 1);
}

// The way `tovi-script run` decides that a program is done: work hops across every kind of queue,
// waits on timers and in semaphores, and the main thread's loop must return only after the last hop.
TEST(ActivityMonitorTest, RunUntilIdleReturnsOnlyAfterWorkAcrossAllQueues) {
  ActivityMonitor monitor;
  RunLoopMainQueue mainQueue(&monitor);
  ConcurrentQueue pool("interpretationQueue", {.workers = 2, .monitor = &monitor});
  SerialQueue serial("wkMessagesQueue", &monitor);

  for (int round = 0; round < 30; ++round) {
    std::atomic<int> stage{0};
    std::atomic<long> chainSteps{0};
    // worker chain -> main task -> timer -> serial task -> worker blocked on a semaphore that a later
    // timer releases -> last chain on the pool.
    std::function<void(int)> chain = [&](int left) {
      chainSteps.fetch_add(1);
      if (left > 0) {
        // Each step reposts itself with one fewer left, so chain(200) runs 201 steps, from 200
        // down to 0, and only the last one sets stage 6.
        pool.async([&, left] { chain(left - 1); });
        return;
      }
      stage = 6;
    };
    pool.async([&] {
      stage = 1;
      mainQueue.post([&] {
        stage = 2;
        mainQueue.startTimer(3ms, TimerRepeat::once, [&] {
          stage = 3;
          serial.async([&] {
            stage = 4;
            pool.async([&] {
              Semaphore gate;
              mainQueue.startTimer(2ms, TimerRepeat::once, [&gate] { gate.signal(); });
              gate.wait();
              stage = 5;
              chain(200);
            });
          });
        });
      });
    });
    // Thirty rounds make it likely to catch any moment where the count briefly reaches zero
    // between hops, which would show as an early return with stage below 6.
    ASSERT_TRUE(mainQueue.runUntilIdle(monitor, Clock::now() + 20s)) << "round " << round;
    ASSERT_EQ(stage.load(), 6) << "round " << round;
    ASSERT_EQ(chainSteps.load(), 201) << "round " << round;
  }
}

TEST(ActivityMonitorTest, WorkerBlockedOnAnOutsideEventKeepsTheProgramBusy) {
  ActivityMonitor monitor;
  RunLoopMainQueue mainQueue(&monitor);
  ConcurrentQueue pool("interpretationQueue", {.workers = 1, .monitor = &monitor});
  Semaphore event;
  std::atomic<bool> finished{false};
  pool.async([&] {
    event.wait();
    finished = true;
  });
  // The pool task blocked on the semaphore counts as outstanding, so a 30 ms run returns false;
  // once signalled, the task ends and the next run reaches idle.
  EXPECT_FALSE(mainQueue.runUntilIdle(monitor, Clock::now() + 30ms));
  event.signal();
  EXPECT_TRUE(mainQueue.runUntilIdle(monitor, Clock::now() + 20s));
  EXPECT_TRUE(finished.load());
}

TEST(ActivityMonitorTest, HeldActivityCoversACallbackFromAForeignThread) {
  // A native facility (an HTTP request, say) holds an activity until its callback is enqueued.
  ActivityMonitor monitor;
  RunLoopMainQueue mainQueue(&monitor);
  ConcurrentQueue pool("interpretationQueue", {.workers = 2, .monitor = &monitor});
  std::atomic<bool> callbackRan{false};
  std::thread foreign;
  pool.async([&] {
    // The hold is taken on the pool worker and moved into the thread, so it keeps counting through
    // the sleep even though the pool task itself returns at once.
    foreign = std::thread([&, request = monitor.hold()]() mutable {
      std::this_thread::sleep_for(20ms);
      pool.async([&] { callbackRan = true; });
      // Released only after the callback is enqueued, so the queued task is counted before the
      // hold goes and the count never reads zero in between.
      request.release();
    });
  });
  ASSERT_TRUE(mainQueue.runUntilIdle(monitor, Clock::now() + 20s));
  EXPECT_TRUE(callbackRan.load());
  foreign.join();
}

}  // namespace
}  // namespace tovi::platform
