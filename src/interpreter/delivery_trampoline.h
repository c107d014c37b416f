#pragma once
// DeliveryTrampoline: runs the next step of script work (a delivered value, the start of a called
// body) in the task that made it, instead of posting a task per step, without growing the native
// stack.
//
// A step task drives the trampoline: it runs its own step, then every step that it (and those after
// it) queued, one after the other at the bottom of the task's stack. A task runs at most
// kStepsPerTask queued steps; the next one is posted as a real task again, so chains queued beside
// this one still run in between. Before the thread blocks (any platform::ScopedBlockingWait), the
// queued steps are posted as real tasks, so none waits behind a blocked task.
//
//   if (!DeliveryTrampoline::queue(owner, step)) post([&owner, step] { drive(owner, step); });

#include "platform/task.h"

namespace tovi::interpreter {

class PHPInterpretation;

class DeliveryTrampoline {
 public:
  static constexpr int kStepsPerTask = 64;

  // Runs the step, then the steps queued behind it on this thread.
  static void drive(PHPInterpretation& owner, platform::Task step);
  // Queues the step behind the running one when this thread drives `owner`'s steps and the task has
  // budget left; false (nothing moved) when the caller must post a task.
  static bool queue(const PHPInterpretation& owner, platform::Task& step);
};

}  // namespace tovi::interpreter
