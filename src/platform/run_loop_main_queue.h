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
#include <utility>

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
  // Runs until `monitor` is idle: nothing queued, running or on a timer anywhere it watches. When it
  // is, the idle hook (if any) runs on this thread; while the hook reports work done, the loop goes on.
  bool runUntilIdle(ActivityMonitor& monitor, std::optional<Clock::time_point> deadline = std::nullopt);
  // Main thread only. The headless views complete their animations here: a virtual clock jumps only
  // when nothing else is left to run.
  void setIdleHook(std::function<bool()> hook) { idleHook_ = std::move(hook); }
  // Makes a waiting loop check its condition again.
  void wake();

 private:
  struct Waker;
  std::unique_ptr<Waker> waker_;
  std::unique_ptr<MainQueueCore> core_;
  std::function<bool()> idleHook_;
};

}  // namespace tovi::platform
