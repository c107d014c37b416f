#pragma once
// Trampoline: runs the steps of a loop without growing the native stack when a step's value arrives
// at once (an empty body, a value without any operation), while a value that arrives later, on any
// thread, simply continues the loop there.
//
//   trampoline.drive([&] { startStep(); });   // startStep hands its value to a continuation that
//                                              // ends by calling continueAfterStep()
//   void continueAfterStep() { if (trampoline.handOver()) trampoline.drive(...); }
//
// handOver() is called by the continuation when the loop should go on: it returns false when the
// driving thread is still inside the step that delivered (that thread then loops), true when the
// caller must drive the next step itself.

#include <atomic>
#include <cstdint>

namespace tovi::interpreter {

class Trampoline {
 public:
  template <typename Step>
  void drive(Step&& step) {
    do {
      state_.store(kInStep, std::memory_order_release);
      step();
    } while (state_.exchange(kIdle, std::memory_order_acq_rel) == kNextRequested);
  }

  [[nodiscard]] bool handOver() {
    return state_.exchange(kNextRequested, std::memory_order_acq_rel) != kInStep;
  }

 private:
  static constexpr std::uint8_t kIdle = 0;
  static constexpr std::uint8_t kInStep = 1;
  static constexpr std::uint8_t kNextRequested = 2;
  std::atomic<std::uint8_t> state_{kIdle};
};

}  // namespace tovi::interpreter
