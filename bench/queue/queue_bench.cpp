// Task-queue figures: what one script continuation step costs, and how the pool spreads work.
// Prints one line per figure; run with an optional scale factor (default 1) for longer runs.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/activity_monitor.h"
#include "platform/concurrent_queue.h"
#include "platform/object_lock.h"
#include "platform/run_loop_main_queue.h"
#include "platform/semaphore.h"
#include "values/recursive_lock.h"

namespace {

using namespace tovi::platform;
using Clock = std::chrono::steady_clock;

// Wall time, and the CPU time of the whole process: on a shared machine the second shows what the
// work cost even when the cores were busy with something else.
struct Stopwatch {
  static double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }

  Clock::time_point wall = Clock::now();
  double cpu = processCpuSeconds();
};

void report(const char* name, long count, const Stopwatch& stopwatch, const char* unit) {
  double seconds = std::chrono::duration<double>(Clock::now() - stopwatch.wall).count();
  double cpuSeconds = Stopwatch::processCpuSeconds() - stopwatch.cpu;
  std::printf("%-56s %11.0f %s/s  %7.0f ns cpu each  (%ld in %.3f s)\n", name, count / seconds, unit,
              cpuSeconds * 1e9 / static_cast<double>(count), count, seconds);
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
  Stopwatch start;
  queue.async(Chain{queue, count, done});
  done.wait();
  char name[128];
  std::snprintf(name, sizeof name, "chained tasks, %u worker%s%s", workers, workers == 1 ? "" : "s",
                withMonitor ? ", with idle monitor" : "");
  report(name, count, start, "tasks");
}

// Several chains side by side, as several messages and callbacks run at once.
void parallelChains(unsigned workers, int chains, long countPerChain) {
  ConcurrentQueue queue("interpretationQueue", {.workers = workers});
  Semaphore done;
  Stopwatch start;
  for (int i = 0; i < chains; ++i) queue.async(Chain{queue, countPerChain, done});
  for (int i = 0; i < chains; ++i) done.wait();
  char name[128];
  std::snprintf(name, sizeof name, "%d chains side by side, %u workers", chains, workers);
  report(name, chains * countPerChain, start, "tasks");
}

// A little work per task, so the figure shows how well both cores are used.
void spin(int rounds) {
  volatile unsigned sink = 0;
  for (int i = 0; i < rounds; ++i) sink = sink * 31 + i;
}

// Tasks submitted by a thread outside the pool, keeping at most kWindow of them queued, as a busy
// producer (socket messages, callbacks) does, rather than flooding memory.
void fanOutFromOutside(unsigned workers, long count, int work) {
  constexpr long kWindow = 1024;
  ActivityMonitor monitor;
  ConcurrentQueue queue("fan-out", {.workers = workers, .monitor = &monitor});
  Stopwatch start;
  for (long i = 0; i < count; ++i) {
    if (i % kWindow == 0) {
      while (monitor.outstanding() > kWindow) std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    queue.async([work] { spin(work); });
  }
  monitor.waitUntilIdle();
  char name[128];
  std::snprintf(name, sizeof name, "fan-out from another thread, %u workers, work %d", workers, work);
  report(name, count, start, "tasks");
}

// Tasks submitted by workers in bursts, as operand forks and message handlers produce them: each
// spawner enqueues a batch and then the next spawner, which runs once the queue has drained to it.
struct Spawner {
  ConcurrentQueue& queue;
  long left;
  int work;
  static constexpr long kBatch = 256;
  void operator()() {
    long batch = std::min(left, kBatch);
    for (long i = 0; i < batch; ++i) queue.async([work = work] { spin(work); });
    if (left > batch) queue.async(Spawner{queue, left - batch, work});
  }
};

void fanOutFromWorker(unsigned workers, long count, int work) {
  ActivityMonitor monitor;
  ConcurrentQueue queue("fan-out", {.workers = workers, .monitor = &monitor});
  Stopwatch start;
  queue.async(Spawner{queue, count, work});
  monitor.waitUntilIdle();
  char name[128];
  std::snprintf(name, sizeof name, "fan-out from workers, %u workers, work %d", workers, work);
  report(name, count, start, "tasks");
}

// The work alone, to compare fan-out figures against.
void sequentialWork(long count, int work) {
  Stopwatch start;
  for (long i = 0; i < count; ++i) spin(work);
  char name[128];
  std::snprintf(name, sizeof name, "same work, one thread, no queue, work %d", work);
  report(name, count, start, "tasks");
}

// "sort": each comparison is a task its worker waits for on a semaphore.
void waitedTasks(long count) {
  ConcurrentQueue queue("interpretationQueue", {.workers = 2});
  Semaphore done;
  Stopwatch start;
  queue.async([&] {
    for (long i = 0; i < count; ++i) {
      Semaphore compared;
      queue.async([&compared] { compared.signal(); });
      compared.wait();
    }
    done.signal();
  });
  done.wait();
  report("task waited for by its worker (blocking-aware)", count, start, "waits");
}

void postAndWaitRoundTrips(long count) {
  RunLoopMainQueue mainQueue;
  ConcurrentQueue queue("interpretationQueue", {.workers = 2});
  std::atomic<bool> finished{false};
  Stopwatch start;
  queue.async([&] {
    for (long i = 0; i < count; ++i) mainQueue.postAndWait([] {});
    finished = true;
    mainQueue.wake();
  });
  mainQueue.runUntil([&] { return finished.load(); });
  report("postAndWait to the run-loop main queue", count, start, "calls");
}

void objectLocks(long count) {
  int objects[16];
  Stopwatch start;
  for (long i = 0; i < count; ++i) {
    ObjectLockGuard guard = lockObject(&objects[i & 15]);
  }
  report("lockObject + unlock, uncontended", count, start, "locks");

  tovi::values::RecursiveLock lock;
  start = Stopwatch();
  for (long i = 0; i < count; ++i) {
    std::lock_guard guard(lock);
  }
  report("RecursiveLock lock + unlock, uncontended", count, start, "locks");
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
