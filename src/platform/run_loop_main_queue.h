#pragma once
// RunLoopMainQueue: a MainQueue driven by a plain loop on the thread that created it (tovi-script and
// tests). Tasks and timers run only while that thread is inside run() or runUntil().
//
//   ActivityMonitor monitor;
//   RunLoopMainQueue mainQueue(&monitor);
//   ... start work on other queues ...
//   bool done = mainQueue.runUntilIdle(monitor, deadline);   // false on timeout
//
// quit() and wake() may be called from any thread.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/main_queue.h"

namespace tovi::platform {

class ActivityMonitor;
class MainQueueCore;

class RunLoopMainQueue final : public MainQueue {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RunLoopMainQueue(ActivityMonitor* monitor = nullptr);
  ~RunLoopMainQueue() override;

  void post(Task task) override;
  bool isMainThread() const override;
  Timer startTimer(Clock::duration interval, TimerRepeat repeat, Task action) override;

  // Runs tasks and timers until quit() (a quit() before run() makes the next run() return at once).
  void run();
  void quit();
  // Runs tasks and timers until `done` holds (checked before waiting and after every task or wake()).
  // Returns false when the deadline passed first.
  bool runUntil(const std::function<bool()>& done, std::optional<Clock::time_point> deadline = std::nullopt);
  // Runs until `monitor` is idle: nothing queued, running or on a timer anywhere it watches.
  bool runUntilIdle(ActivityMonitor& monitor, std::optional<Clock::time_point> deadline = std::nullopt);
  // Makes a waiting loop check its condition again.
  void wake();

 private:
  struct Waker;
  std::unique_ptr<Waker> waker_;
  std::unique_ptr<MainQueueCore> core_;
};

}  // namespace tovi::platform
