/*
 * Implements the task ring and the timer heap shared by the main-queue drivers, along with the
 * Timer handle's cancel and state queries. Posting a task or starting a timer takes the mutex,
 * then calls the driver's wake function outside it. runReady pops tasks one at a time under the
 * lock and runs each one unlocked, so a task may post more or enter a nested loop. Every post and
 * timer start begins an activity on the monitor; each task run, timer finished or task dropped
 * ends one.
 */
#include "platform/main_queue_core.h"

#include <algorithm>

#include "platform/activity_monitor.h"

namespace tovi::platform {

bool Timer::State::finish() noexcept {
  // The exchange makes finishing happen once: only the first caller sees false and ends the
  // activity, so a cancel racing the last run ends it exactly once.
  if (finished.exchange(true, std::memory_order_acq_rel)) return false;
  if (monitor != nullptr) monitor->end();
  return true;
}

void Timer::cancel() {
  if (state_) state_->finish();
}

bool Timer::isActive() const {
  return state_ && !state_->finished.load(std::memory_order_acquire);
}

MainQueueCore::MainQueueCore(ActivityMonitor* monitor, std::function<void()> wake)
    : monitor_(monitor), wake_(std::move(wake)), mainThread_(std::this_thread::get_id()) {}

MainQueueCore::~MainQueueCore() {
  TaskRing tasks;
  std::vector<Scheduled> timers;
  {
    std::lock_guard lock(mutex_);
    std::swap(tasks, tasks_);
    timers.swap(timers_);
  }
  // Ends one activity for each dropped task, passing their count in a single call.
  if (monitor_ != nullptr) monitor_->end(static_cast<std::int64_t>(tasks.size()));
  for (Scheduled& scheduled : timers) scheduled.timer->finish();
}

void MainQueueCore::post(Task task) {
  if (monitor_ != nullptr) monitor_->begin();
  {
    std::lock_guard lock(mutex_);
    tasks_.push(std::move(task));
  }
  wake_();
}

Timer MainQueueCore::startTimer(Clock::duration interval, TimerRepeat repeat, Task action) {
  if (monitor_ != nullptr) monitor_->begin();
  // Negative intervals are clamped to zero, so such a timer is due at once.
  auto state = std::make_shared<Timer::State>(monitor_, std::max(interval, Clock::duration::zero()), repeat,
                                              std::move(action));
  {
    std::lock_guard lock(mutex_);
    timers_.push_back({Clock::now() + state->interval, nextOrder_++, state});
    std::push_heap(timers_.begin(), timers_.end());
  }
  wake_();
  return Timer(std::move(state));
}

void MainQueueCore::runReady() {
  // Only the tasks already there: a task that posts another must not keep timers from running.
  std::size_t count;
  {
    std::lock_guard lock(mutex_);
    count = tasks_.size();
  }
  for (std::size_t i = 0; i < count; ++i) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) break;  // a nested run loop took them
      task = tasks_.pop();
    }
    task();
    // Releases the task's captures before its activity is ended.
    task.reset();
    if (monitor_ != nullptr) monitor_->end();
  }
  runDueTimers();
}

void MainQueueCore::runDueTimers() {
  const Clock::time_point now = Clock::now();
  for (;;) {
    Scheduled scheduled;
    {
      std::lock_guard lock(mutex_);
      // Rescheduled repeats are always due after `now`, so this check ends the loop instead of
      // rerunning them in the same pass.
      if (timers_.empty() || timers_.front().due > now) return;
      std::pop_heap(timers_.begin(), timers_.end());
      scheduled = std::move(timers_.back());
      timers_.pop_back();
    }
    Timer::State& timer = *scheduled.timer;
    if (timer.finished.load(std::memory_order_acquire)) continue;  // cancelled
    timer.action();
    if (timer.repeat == TimerRepeat::once) {
      timer.finish();
      continue;
    }
    if (timer.finished.load(std::memory_order_acquire)) continue;  // cancelled by its own action
    Clock::time_point due = scheduled.due + timer.interval;
    // A repeating timer that fell behind does not run once for each missed period. For example,
    // with due 10 ms, interval 5 ms and now 30 ms, the next due is 35 ms rather than 15 ms, and a
    // zero interval still advances by one tick.
    if (due <= now) due = now + std::max(timer.interval, Clock::duration(1));
    // The lock guards only the push and is released at the end of this iteration, before the next
    // action runs.
    std::lock_guard lock(mutex_);
    timers_.push_back({due, nextOrder_++, std::move(scheduled.timer)});
    std::push_heap(timers_.begin(), timers_.end());
  }
}

bool MainQueueCore::hasPostedTasks() const {
  std::lock_guard lock(mutex_);
  return !tasks_.empty();
}

std::optional<MainQueueCore::Clock::time_point> MainQueueCore::nextWakeTime() const {
  std::lock_guard lock(mutex_);
  if (!tasks_.empty()) return Clock::now();
  // Cancelled timers stay in the heap until due; waking for them is harmless.
  if (!timers_.empty()) return timers_.front().due;
  return std::nullopt;
}

}  // namespace tovi::platform
