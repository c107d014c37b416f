#pragma once
// ActivityMonitor: counts outstanding work so a program can tell when it is done.
//
// Every queue given a monitor counts each task from `async`/`post` until the task has returned, and
// each active timer until it is cancelled or has fired for the last time. Because a task enqueues its
// successors before it returns, "idle" is never observed between the two. Code that waits for an
// outside event (a callback thread, a socket) holds an `Activity` until the event's task is enqueued.
//
//   ActivityMonitor monitor;
//   ConcurrentQueue queue("interpretationQueue", {.monitor = &monitor});
//   RunLoopMainQueue mainQueue(&monitor);
//   ...
//   mainQueue.runUntilIdle(monitor);   // or monitor.waitUntilIdle() off the main thread
//
// All members are thread-safe.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace tovi::platform {

class ActivityMonitor {
 public:
  // One unit of outstanding work, released on destruction (move-only).
  class Activity {
   public:
    Activity() noexcept = default;
    explicit Activity(ActivityMonitor* monitor) noexcept;
    Activity(Activity&& other) noexcept;
    Activity& operator=(Activity&& other) noexcept;
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;
    ~Activity();
    void release() noexcept;

   private:
    ActivityMonitor* monitor_ = nullptr;
  };

  using ObserverId = std::uint64_t;

  ActivityMonitor() = default;
  ActivityMonitor(const ActivityMonitor&) = delete;
  ActivityMonitor& operator=(const ActivityMonitor&) = delete;

  // Low-level counting; every begin() needs exactly one end(). Prefer hold().
  void begin() noexcept;
  void end() noexcept { end(1); }
  // Ends `units` at once (queues batch the ends of the tasks they ran).
  void end(std::int64_t units) noexcept;
  [[nodiscard]] Activity hold() noexcept { return Activity(this); }

  bool isIdle() const noexcept;
  std::int64_t outstanding() const noexcept;

  void waitUntilIdle();
  // False when the deadline passed first.
  bool waitUntilIdleUntil(std::chrono::steady_clock::time_point deadline);

  // `observer` runs on the thread whose end() made the monitor idle (it must be quick and must not
  // call back into the monitor's observer list). Used by run loops to wake up.
  ObserverId addIdleObserver(std::function<void()> observer);
  void removeIdleObserver(ObserverId id);

 private:
  void becameIdle();

  std::atomic<std::int64_t> outstanding_{0};

  // -- protected by mutex_
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::vector<std::pair<ObserverId, std::function<void()>>> observers_;
  ObserverId nextObserverId_ = 1;
};

}  // namespace tovi::platform
