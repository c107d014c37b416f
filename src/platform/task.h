#pragma once
// Task: a move-only `void()` callable, the unit of work of every queue.
//
//   platform::Task task([state = std::move(state)] { state->step(); });
//   task();  // may be called more than once (repeating timers do)
//
// Callables up to kInlineSize bytes that move without throwing are stored inline, so a continuation
// that captures a few pointers or shared pointers costs no allocation; larger ones go to the heap.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace tovi::platform {

class Task {
 public:
  // Room for six pointers: a continuation, its context and a couple of values.
  static constexpr std::size_t kInlineSize = 48;

  Task() noexcept = default;

  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Task> &&
                                                    std::is_invocable_r_v<void, std::decay_t<F>&>>>
  Task(F&& function) {  // NOLINT(google-explicit-constructor): tasks are built from lambdas at call sites
    using Stored = std::decay_t<F>;
    if constexpr (fitsInline<Stored>()) {
      ::new (static_cast<void*>(storage_)) Stored(std::forward<F>(function));
      ops_ = &kInlineOps<Stored>;
    } else {
      *reinterpret_cast<Stored**>(storage_) = new Stored(std::forward<F>(function));
      ops_ = &kHeapOps<Stored>;
    }
  }

  Task(Task&& other) noexcept : ops_(other.ops_) {
    if (ops_ != nullptr) {
      ops_->relocate(other.storage_, storage_);
      other.ops_ = nullptr;
    }
  }

  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      if (other.ops_ != nullptr) {
        other.ops_->relocate(other.storage_, storage_);
        ops_ = other.ops_;
        other.ops_ = nullptr;
      }
    }
    return *this;
  }

  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  ~Task() { reset(); }

  explicit operator bool() const noexcept { return ops_ != nullptr; }

  // Calling an empty task is a programming error.
  void operator()() { ops_->invoke(storage_); }

  void reset() noexcept {
    if (ops_ != nullptr) {
      ops_->destroy(storage_);
      ops_ = nullptr;
    }
  }

 private:
  struct Ops {
    void (*invoke)(void* storage);
    // Moves the callable from `from` to the empty `to` and leaves `from` empty.
    void (*relocate)(void* from, void* to) noexcept;
    void (*destroy)(void* storage) noexcept;
  };

  template <typename F>
  static constexpr bool fitsInline() {
    return sizeof(F) <= kInlineSize && alignof(F) <= alignof(std::max_align_t) &&
           std::is_nothrow_move_constructible_v<F>;
  }

  template <typename F>
  static constexpr Ops kInlineOps = {
      [](void* storage) { (*std::launder(static_cast<F*>(storage)))(); },
      [](void* from, void* to) noexcept {
        F* source = std::launder(static_cast<F*>(from));
        ::new (to) F(std::move(*source));
        source->~F();
      },
      [](void* storage) noexcept { std::launder(static_cast<F*>(storage))->~F(); },
  };

  template <typename F>
  static constexpr Ops kHeapOps = {
      [](void* storage) { (**static_cast<F**>(storage))(); },
      [](void* from, void* to) noexcept { *static_cast<F**>(to) = *static_cast<F**>(from); },
      [](void* storage) noexcept { delete *static_cast<F**>(storage); },
  };

  alignas(std::max_align_t) unsigned char storage_[kInlineSize];
  const Ops* ops_ = nullptr;
};

}  // namespace tovi::platform
