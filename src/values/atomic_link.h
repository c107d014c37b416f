#pragma once
// A counted link that other threads may read while it is being set (prototype, parent context,
// interpretation). Readers get a raw pointer without touching the count; the pointer stays valid while
// the object holding the link lives, because a replaced target is not released but handed back to the
// holder, which keeps it until its own end (see PHPScriptObject::retire). Links are replaced rarely
// (set up once, cleared on release), so the kept targets stay few.

#include <atomic>

#include "values/managed.h"

namespace tovi::values {

template <typename T>
class AtomicLink {
 public:
  AtomicLink() = default;
  AtomicLink(const AtomicLink&) = delete;
  AtomicLink& operator=(const AtomicLink&) = delete;
  ~AtomicLink() {
    if (T* target = ptr_.load(std::memory_order_relaxed)) target->release();
  }

  T* get() const noexcept { return ptr_.load(std::memory_order_acquire); }
  Ref<T> load() const noexcept { return Ref<T>(get()); }
  explicit operator bool() const noexcept { return get() != nullptr; }

  // Installs value and returns the previous target's counted reference.
  [[nodiscard]] Ref<T> exchange(Ref<T> value) noexcept {
    return Ref<T>::adopt(ptr_.exchange(value.leak(), std::memory_order_acq_rel));
  }

 private:
  std::atomic<T*> ptr_{nullptr};
};

}  // namespace tovi::values
