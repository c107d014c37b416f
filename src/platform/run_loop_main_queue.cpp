#include "platform/run_loop_main_queue.h"

#include <condition_variable>
#include <mutex>

#include "platform/activity_monitor.h"
#include "platform/main_queue_core.h"

namespace tovi::platform {

// The loop's sleeping place; kept apart from the core so that posting takes the core's lock only
// briefly and waking takes this one.
struct RunLoopMainQueue::Waker {
  std::mutex mutex;
  // -- protected by mutex
  std::condition_variable condition;
  bool woken = false;
  bool quitRequested = false;
};

RunLoopMainQueue::RunLoopMainQueue(ActivityMonitor* monitor)
    : waker_(std::make_unique<Waker>()),
      core_(std::make_unique<MainQueueCore>(monitor, [this] { wake(); })) {}

RunLoopMainQueue::~RunLoopMainQueue() = default;

void RunLoopMainQueue::post(Task task) {
  core_->post(std::move(task));
}

bool RunLoopMainQueue::isMainThread() const {
  return core_->isMainThread();
}

Timer RunLoopMainQueue::startTimer(Clock::duration interval, TimerRepeat repeat, Task action) {
  return core_->startTimer(interval, repeat, std::move(action));
}

void RunLoopMainQueue::wake() {
  std::lock_guard lock(waker_->mutex);
  waker_->woken = true;
  waker_->condition.notify_one();
}

void RunLoopMainQueue::quit() {
  std::lock_guard lock(waker_->mutex);
  waker_->quitRequested = true;
  waker_->woken = true;
  waker_->condition.notify_one();
}

void RunLoopMainQueue::run() {
  runUntil([this] {
    std::lock_guard lock(waker_->mutex);
    return std::exchange(waker_->quitRequested, false);
  });
}

bool RunLoopMainQueue::runUntil(const std::function<bool()>& done,
                                std::optional<Clock::time_point> deadline) {
  for (;;) {
    core_->runReady();
    if (done()) return true;
    if (deadline && Clock::now() >= *deadline) return false;
    std::unique_lock lock(waker_->mutex);
    // A post, timer start, wake() or quit() after this point sets `woken` under this lock.
    if (!std::exchange(waker_->woken, false)) {
      std::optional<Clock::time_point> until = core_->nextWakeTime();
      if (deadline && (!until || *deadline < *until)) until = deadline;
      if (until) {
        waker_->condition.wait_until(lock, *until, [this] { return waker_->woken; });
      } else {
        waker_->condition.wait(lock, [this] { return waker_->woken; });
      }
      waker_->woken = false;
    }
  }
}

bool RunLoopMainQueue::runUntilIdle(ActivityMonitor& monitor, std::optional<Clock::time_point> deadline) {
  ActivityMonitor::ObserverId observer = monitor.addIdleObserver([this] { wake(); });
  bool idle = runUntil(
      [this, &monitor] {
        if (!monitor.isIdle()) return false;
        if (!idleHook_ || !idleHook_()) return true;
        wake();  // the hook's work may have queued nothing: look again before sleeping
        return false;
      },
      deadline);
  monitor.removeIdleObserver(observer);
  return idle;
}

}  // namespace tovi::platform
