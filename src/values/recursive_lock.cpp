#include "values/recursive_lock.h"

#include <thread>

namespace tovi::values {

void RecursiveLock::acquireSlow() noexcept {
  // Short spin first: the sections these locks guard are a few hundred nanoseconds at most.
  for (int spin = 0; spin < 64; ++spin) {
    std::uint32_t expected = kFree;
    if (state_.load(std::memory_order_relaxed) == kFree &&
        state_.compare_exchange_weak(expected, kLocked, std::memory_order_acquire)) {
      return;
    }
    if (spin >= 16) std::this_thread::yield();
  }
  // Mark the lock contended so that unlock wakes a sleeper, then sleep until it is free.
  while (state_.exchange(kContended, std::memory_order_acquire) != kFree) {
    state_.wait(kContended, std::memory_order_relaxed);
  }
}

}  // namespace tovi::values
