#pragma once
// DeliveryTrampoline: hands a delivered value on in the task that delivered it instead of posting a
// task per delivery, without growing the native stack.
//
// A delivery task drives the trampoline: it runs its own continuation, then every delivery that the
// continuation (and those after it) queued, one after the other at the bottom of the task's stack.
// A task hands on at most kDeliveriesPerTask deliveries; the next one is posted as a real task again,
// so chains queued beside this one still run in between. Before the thread blocks (any
// platform::ScopedBlockingWait), the queued deliveries are posted as real tasks, so none waits behind
// a blocked task.
//
//   if (!DeliveryTrampoline::queue(owner, continuation, value)) post(drive-task);
//   // the posted task: DeliveryTrampoline::drive(owner, std::move(continuation), std::move(value));

#include "interpreter/continuation.h"
#include "values/value.h"

namespace tovi::interpreter {

class PHPInterpretation;

class DeliveryTrampoline {
 public:
  static constexpr int kDeliveriesPerTask = 64;

  // Runs the delivery, then the deliveries queued behind it on this thread.
  static void drive(PHPInterpretation& owner, Continuation continuation, values::Value value);
  // Queues the delivery behind the running one when this thread drives `owner`'s deliveries and the
  // task has budget left; false (nothing moved) when the caller must post a task.
  static bool queue(const PHPInterpretation& owner, Continuation& continuation, values::Value& value);
};

}  // namespace tovi::interpreter
