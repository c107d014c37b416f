/*
 * Counts outstanding work with an atomic counter and wakes waiters and idle observers when the
 * count falls to zero. An Activity counts one unit from construction until release, destruction or
 * assignment over it; a null monitor makes it do nothing. end can subtract several units at once,
 * and only the call that brings the count exactly to zero triggers becameIdle. becameIdle notifies
 * the condition variable and runs the observers under the mutex.
 */
#include "platform/activity_monitor.h"

namespace tovi::platform {

ActivityMonitor::Activity::Activity(ActivityMonitor* monitor) noexcept : monitor_(monitor) {
  if (monitor_ != nullptr) monitor_->begin();
}

ActivityMonitor::Activity::Activity(Activity&& other) noexcept : monitor_(other.monitor_) {
  other.monitor_ = nullptr;
}

// Assigning over a held activity ends it first, then takes over the other's unit.
ActivityMonitor::Activity& ActivityMonitor::Activity::operator=(Activity&& other) noexcept {
  if (this != &other) {
    release();
    monitor_ = other.monitor_;
    other.monitor_ = nullptr;
  }
  return *this;
}

ActivityMonitor::Activity::~Activity() {
  release();
}

void ActivityMonitor::Activity::release() noexcept {
  if (monitor_ != nullptr) {
    monitor_->end();
    monitor_ = nullptr;
  }
}

void ActivityMonitor::begin() noexcept {
  outstanding_.fetch_add(1, std::memory_order_relaxed);
}

void ActivityMonitor::end(std::int64_t units) noexcept {
  // acq_rel: whoever sees zero also sees everything the finished work wrote.
  if (units > 0 && outstanding_.fetch_sub(units, std::memory_order_acq_rel) == units) becameIdle();
}

bool ActivityMonitor::isIdle() const noexcept {
  return outstanding_.load(std::memory_order_acquire) == 0;
}

std::int64_t ActivityMonitor::outstanding() const noexcept {
  return outstanding_.load(std::memory_order_acquire);
}

void ActivityMonitor::becameIdle() {
  // Waiters check the count under the mutex, so taking it here means none can miss this notification.
  std::lock_guard lock(mutex_);
  idle_.notify_all();
  // Observers run under the mutex, in the order they were added.
  for (auto& [id, observer] : observers_) observer();
}

void ActivityMonitor::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return isIdle(); });
}

bool ActivityMonitor::waitUntilIdleUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return idle_.wait_until(lock, deadline, [this] { return isIdle(); });
}

ActivityMonitor::ObserverId ActivityMonitor::addIdleObserver(std::function<void()> observer) {
  std::lock_guard lock(mutex_);
  ObserverId id = nextObserverId_++;
  observers_.emplace_back(id, std::move(observer));
  return id;
}

void ActivityMonitor::removeIdleObserver(ObserverId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace tovi::platform
