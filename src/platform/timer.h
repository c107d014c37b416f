#pragma once
// Timer: a handle to a one-shot or repeating timer started on a MainQueue (MainQueue::startTimer).
//
//   Timer tick = mainQueue.startTimer(500ms, TimerRepeat::repeating, [] { updateControls(); });
//   tick.cancel();
//
// Timers fire on the main thread, in order of due time (creation order for equal times). A repeating
// timer is due again one interval after its previous due time (never in the past). Cancelling on the
// main thread guarantees no further run; from another thread, a run already in progress finishes.
// An active timer counts as outstanding work for the queue's ActivityMonitor until it is cancelled or
// its last run has returned. Copies of a handle refer to the same timer; dropping handles does not
// cancel it.

#include <atomic>
#include <chrono>
#include <memory>

namespace tovi::platform {

enum class TimerRepeat { once, repeating };

class Timer {
 public:
  // State shared by the handle and the queue that runs the timer.
  struct State;

  Timer() = default;
  explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void cancel();
  // True until cancelled or until a one-shot timer has fired.
  bool isActive() const;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tovi::platform
