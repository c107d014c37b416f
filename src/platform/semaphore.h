#pragma once
// Semaphore: a counting semaphore. signal() adds one; wait() takes one, blocking until there is one.
//
// Waits are blocking-aware (see blocking_wait.h): a worker of a ConcurrentQueue that blocks here is
// replaced by another worker, so the task that will signal can always run. Threads outside pools
// simply block.
//
//   Semaphore done;
//   queue.async([&] { work(); done.signal(); });
//   done.wait();

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tovi::platform {

class Semaphore {
 public:
  explicit Semaphore(long initial = 0) : count_(initial) {}
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  void signal();
  void wait();
  // False when the time ran out before a signal.
  bool waitFor(std::chrono::steady_clock::duration timeout);
  bool waitUntil(std::chrono::steady_clock::time_point deadline);
  // Takes one without blocking, if there is one.
  bool tryWait();

 private:
  // -- protected by mutex_
  std::mutex mutex_;
  std::condition_variable available_;
  long count_;
};

}  // namespace tovi::platform
