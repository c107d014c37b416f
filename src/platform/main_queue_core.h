#pragma once
// MainQueueCore: what both MainQueue drivers share, the posted tasks and the timers with their
// bookkeeping. A driver calls runReady() on the main thread whenever there may be work, and sleeps
// until nextWakeTime() or until the core calls its wake function.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/task.h"
#include "platform/task_ring.h"
#include "platform/timer.h"

namespace tovi::platform {

class ActivityMonitor;

struct Timer::State {
  State(ActivityMonitor* monitor, std::chrono::steady_clock::duration interval, TimerRepeat repeat,
        Task action)
      : monitor(monitor), interval(interval), repeat(repeat), action(std::move(action)) {}

  // Ends the timer; true for the one call that did it (which releases its activity).
  bool finish() noexcept;

  ActivityMonitor* const monitor;
  const std::chrono::steady_clock::duration interval;
  const TimerRepeat repeat;
  // Run only on the main thread.
  Task action;
  // Set once, by cancel() or after the last run.
  std::atomic<bool> finished{false};
};

class MainQueueCore {
 public:
  using Clock = std::chrono::steady_clock;

  // `wake` is called, from any thread, after a task was posted or a timer started.
  MainQueueCore(ActivityMonitor* monitor, std::function<void()> wake);
  // Queued tasks and active timers die unrun; their activity is released.
  ~MainQueueCore();

  void post(Task task);
  Timer startTimer(Clock::duration interval, TimerRepeat repeat, Task action);
  bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }

  // On the main thread: runs the tasks posted before the call, then the timers due by now.
  void runReady();
  bool hasPostedTasks() const;
  // Now when tasks are waiting, the earliest timer's due time, or nothing when there is no work.
  std::optional<Clock::time_point> nextWakeTime() const;

 private:
  struct Scheduled {
    Clock::time_point due;
    std::uint64_t order;
    std::shared_ptr<Timer::State> timer;
    // Earliest first, then in the order they were scheduled: std heaps keep the largest on top.
    bool operator<(const Scheduled& other) const {
      return due != other.due ? due > other.due : order > other.order;
    }
  };

  void runDueTimers();

  ActivityMonitor* const monitor_;
  const std::function<void()> wake_;
  const std::thread::id mainThread_;

  mutable std::mutex mutex_;
  // -- protected by mutex_
  TaskRing tasks_;
  std::vector<Scheduled> timers_;  // a heap
  std::uint64_t nextOrder_ = 0;
};

}  // namespace tovi::platform
