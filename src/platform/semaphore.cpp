#include "platform/semaphore.h"

#include "platform/blocking_wait.h"

namespace tovi::platform {

void Semaphore::signal() {
  // Notify under the lock: the waiter may destroy the semaphore as soon as it has taken the count.
  std::lock_guard lock(mutex_);
  ++count_;
  available_.notify_one();
}

bool Semaphore::tryWait() {
  std::lock_guard lock(mutex_);
  if (count_ == 0) return false;
  --count_;
  return true;
}

void Semaphore::wait() {
  if (tryWait()) return;
  ScopedBlockingWait blocking;
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return count_ > 0; });
  --count_;
}

bool Semaphore::waitFor(std::chrono::steady_clock::duration timeout) {
  return waitUntil(std::chrono::steady_clock::now() + timeout);
}

bool Semaphore::waitUntil(std::chrono::steady_clock::time_point deadline) {
  if (tryWait()) return true;
  ScopedBlockingWait blocking;
  std::unique_lock lock(mutex_);
  if (!available_.wait_until(lock, deadline, [this] { return count_ > 0; })) return false;
  --count_;
  return true;
}

}  // namespace tovi::platform
