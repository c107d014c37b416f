#pragma once
// Continuation: where the value of an evaluation goes. Evaluation never returns a value; it calls its
// continuation exactly once, at once or later, on whatever thread delivers the value.
//
// A continuation is a counted pointer to a `Resumable` (an engine run state, a control, a call in
// progress) plus the step to resume at, 16 bytes, so that a delivery task (continuation + value)
// fits the inline buffer of a platform Task. Arbitrary callables are wrapped on the heap:
//
//   Continuation k = Continuation::of([](values::Value v) { ... });
//   std::move(k)(value);   // resumes once; the continuation is empty afterwards

#include <cstdint>
#include <type_traits>
#include <utility>

#include "values/managed.h"
#include "values/value.h"

namespace tovi::interpreter {

class Resumable : public values::Managed {
 public:
  virtual void resume(std::uint32_t step, values::Value value) = 0;
};

class Continuation {
 public:
  Continuation() noexcept = default;
  Continuation(values::Ref<Resumable> target, std::uint32_t step) noexcept
      : target_(target.leak()), step_(step) {}
  Continuation(Continuation&& other) noexcept
      : target_(std::exchange(other.target_, nullptr)), step_(other.step_) {}
  Continuation& operator=(Continuation&& other) noexcept {
    if (this != &other) {
      reset();
      target_ = std::exchange(other.target_, nullptr);
      step_ = other.step_;
    }
    return *this;
  }
  Continuation(const Continuation&) = delete;
  Continuation& operator=(const Continuation&) = delete;
  ~Continuation() { reset(); }

  // Wraps any callable taking a Value.
  template <typename F>
  static Continuation of(F&& function) {
    using Stored = std::decay_t<F>;
    struct Callable final : Resumable {
      explicit Callable(F&& f) : function(std::forward<F>(f)) {}
      void resume(std::uint32_t, values::Value value) override { function(std::move(value)); }
      Stored function;
    };
    return Continuation(values::Ref<Resumable>(new Callable(std::forward<F>(function))), 0);
  }

  explicit operator bool() const noexcept { return target_ != nullptr; }

  // Delivers the value; the continuation is empty afterwards. Calling an empty one does nothing.
  void operator()(values::Value value) {
    Resumable* target = std::exchange(target_, nullptr);
    if (!target) return;
    target->resume(step_, std::move(value));
    target->release();
  }

 private:
  void reset() noexcept {
    if (target_) std::exchange(target_, nullptr)->release();
  }

  Resumable* target_ = nullptr;  // counted
  std::uint32_t step_ = 0;
};

}  // namespace tovi::interpreter
