#pragma once
// A compact recursive mutual-exclusion lock (12 bytes): every script object carries a few of them, so
// std::recursive_mutex (40 bytes each) would make an empty object twice as large. Waiting threads
// sleep on the lock word (futex through std::atomic::wait) after a short spin.

#include <atomic>
#include <cstdint>

namespace tovi::values {

namespace detail {
inline std::atomic<std::uint32_t> nextThreadTag{1};
inline thread_local std::uint32_t threadTag = 0;  // constant-initialised: no guard on each access
}  // namespace detail

class RecursiveLock {
 public:
  RecursiveLock() = default;
  RecursiveLock(const RecursiveLock&) = delete;
  RecursiveLock& operator=(const RecursiveLock&) = delete;

  void lock() noexcept {
    const std::uint32_t self = currentThreadTag();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    acquire();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }

  void unlock() noexcept {
    if (--depth_ != 0) return;
    owner_.store(0, std::memory_order_relaxed);
    if (state_.exchange(kFree, std::memory_order_release) == kContended) state_.notify_one();
  }

  bool heldByCurrentThread() const noexcept {
    return owner_.load(std::memory_order_relaxed) == currentThreadTag();
  }

 private:
  static constexpr std::uint32_t kFree = 0;
  static constexpr std::uint32_t kLocked = 1;
  static constexpr std::uint32_t kContended = 2;

  void acquire() noexcept {
    std::uint32_t expected = kFree;
    if (state_.compare_exchange_strong(expected, kLocked, std::memory_order_acquire)) return;
    acquireSlow();
  }
  void acquireSlow() noexcept;
  static std::uint32_t currentThreadTag() noexcept {
    if (detail::threadTag == 0)
      detail::threadTag = detail::nextThreadTag.fetch_add(1, std::memory_order_relaxed);
    return detail::threadTag;
  }

  std::atomic<std::uint32_t> state_{kFree};
  std::atomic<std::uint32_t> owner_{0};  // tag of the holding thread, 0 when free
  std::uint32_t depth_ = 0;              // only touched by the holder
};

// Scoped holder, usable with any lock that has lock() and unlock().
template <typename Lock>
class Locked {
 public:
  explicit Locked(Lock& lock) noexcept : lock_(lock) { lock_.lock(); }
  ~Locked() { lock_.unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  Lock& lock_;
};

}  // namespace tovi::values
