// Task-queue figures: what one script continuation step costs, and how the pool spreads work.
// Prints one line per figure; run with an optional scale factor (default 1) for longer runs.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/activity_monitor.h"
#include "platform/concurrent_queue.h"
#include "platform/object_lock.h"
#include "platform/run_loop_main_queue.h"
#include "platform/semaphore.h"

namespace {

using namespace tovi::platform;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(const char* name, long count, double seconds, const char* unit) {
  std::printf("%-58s %12.0f %s/s  (%ld in %.3f s)\n", name, count / seconds, unit, count, seconds);
}

// A continuation chain: every step enqueues the next one from its worker.
struct Chain {
  ConcurrentQueue& queue;
  long left;
  Semaphore& done;
  void operator()() {
    if (--left == 0) {
      done.signal();
      return;
    }
    queue.async(Chain{queue, left, done});
  }
};

void chainedTasks(unsigned workers, bool withMonitor, long count) {
  ActivityMonitor monitor;
  ConcurrentQueue queue("interpretationQueue",
                        {.workers = workers, .monitor = withMonitor ? &monitor : nullptr});
  Semaphore done;
  Clock::time_point start = Clock::now();
  queue.async(Chain{queue, count, done});
  done.wait();
  char name[128];
  std::snprintf(name, sizeof name, "chained tasks, %u worker%s%s", workers, workers == 1 ? "" : "s",
                withMonitor ? ", with idle monitor" : "");
  report(name, count, secondsSince(start), "tasks");
}

// Several chains side by side, as several messages and callbacks run at once.
void parallelChains(unsigned workers, int chains, long countPerChain) {
  ConcurrentQueue queue("interpretationQueue", {.workers = workers});
  Semaphore done;
  Clock::time_point start = Clock::now();
  for (int i = 0; i < chains; ++i) queue.async(Chain{queue, countPerChain, done});
  for (int i = 0; i < chains; ++i) done.wait();
  char name[128];
  std::snprintf(name, sizeof name, "%d chains side by side, %u workers", chains, workers);
  report(name, chains * countPerChain, secondsSince(start), "tasks");
}

// A little work per task, so the figure shows how well both cores are used.
void spin(int rounds) {
  volatile unsigned sink = 0;
  for (int i = 0; i < rounds; ++i) sink = sink * 31 + i;
}

void fanOutFromOutside(unsigned workers, long count, int work) {
  ActivityMonitor monitor;
  ConcurrentQueue queue("fan-out", {.workers = workers, .monitor = &monitor});
  Clock::time_point start = Clock::now();
  for (long i = 0; i < count; ++i) queue.async([work] { spin(work); });
  monitor.waitUntilIdle();
  char name[128];
  std::snprintf(name, sizeof name, "fan-out from another thread, %u workers, work %d", workers, work);
  report(name, count, secondsSince(start), "tasks");
}

void fanOutFromWorker(unsigned workers, long count, int work) {
  ActivityMonitor monitor;
  ConcurrentQueue queue("fan-out", {.workers = workers, .monitor = &monitor});
  Clock::time_point start = Clock::now();
  // Batches, as operand forks and message bursts produce them: a task enqueues a few hundred.
  constexpr long kBatch = 256;
  for (long submitted = 0; submitted < count; submitted += kBatch) {
    queue.async([&queue, work] {
      for (long i = 0; i < kBatch; ++i) queue.async([work] { spin(work); });
    });
  }
  monitor.waitUntilIdle();
  char name[128];
  std::snprintf(name, sizeof name, "fan-out from workers, %u workers, work %d", workers, work);
  report(name, count, secondsSince(start), "tasks");
}

// The work alone, to compare fan-out figures against.
void sequentialWork(long count, int work) {
  Clock::time_point start = Clock::now();
  for (long i = 0; i < count; ++i) spin(work);
  char name[128];
  std::snprintf(name, sizeof name, "same work, one thread, no queue, work %d", work);
  report(name, count, secondsSince(start), "tasks");
}

// "sort": each comparison is a task its worker waits for on a semaphore.
void waitedTasks(long count) {
  ConcurrentQueue queue("interpretationQueue", {.workers = 2});
  Semaphore done;
  Clock::time_point start = Clock::now();
  queue.async([&] {
    for (long i = 0; i < count; ++i) {
      Semaphore compared;
      queue.async([&compared] { compared.signal(); });
      compared.wait();
    }
    done.signal();
  });
  done.wait();
  report("task waited for by its worker (blocking-aware)", count, secondsSince(start), "waits");
}

void postAndWaitRoundTrips(long count) {
  RunLoopMainQueue mainQueue;
  ConcurrentQueue queue("interpretationQueue", {.workers = 2});
  std::atomic<bool> finished{false};
  Clock::time_point start = Clock::now();
  queue.async([&] {
    for (long i = 0; i < count; ++i) mainQueue.postAndWait([] {});
    finished = true;
    mainQueue.wake();
  });
  mainQueue.runUntil([&] { return finished.load(); });
  report("postAndWait to the run-loop main queue", count, secondsSince(start), "calls");
}

void objectLocks(long count) {
  int objects[16];
  Clock::time_point start = Clock::now();
  for (long i = 0; i < count; ++i) {
    ObjectLockGuard guard = lockObject(&objects[i & 15]);
  }
  report("lockObject + unlock, uncontended", count, secondsSince(start), "locks");

  RecursiveLock lock;
  start = Clock::now();
  for (long i = 0; i < count; ++i) {
    std::lock_guard guard(lock);
  }
  report("RecursiveLock lock + unlock, uncontended", count, secondsSince(start), "locks");
}

}  // namespace

int main(int argc, char** argv) {
  long scale = argc > 1 ? std::atol(argv[1]) : 1;
  if (scale < 1) scale = 1;
  std::printf("hardware threads: %u\n", std::thread::hardware_concurrency());
  chainedTasks(1, false, 5'000'000 * scale);
  chainedTasks(1, true, 5'000'000 * scale);
  chainedTasks(2, true, 5'000'000 * scale);
  parallelChains(2, 8, 500'000 * scale);
  sequentialWork(2'000'000 * scale, 200);
  fanOutFromOutside(2, 2'000'000 * scale, 200);
  fanOutFromWorker(2, 2'000'000 * scale, 200);
  fanOutFromOutside(2, 2'000'000 * scale, 0);
  fanOutFromWorker(2, 2'000'000 * scale, 0);
  waitedTasks(20'000 * scale);
  postAndWaitRoundTrips(50'000 * scale);
  objectLocks(10'000'000 * scale);
  return 0;
}
