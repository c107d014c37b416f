#include "interpreter/delivery_trampoline.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "interpreter/interpretation.h"
#include "platform/blocking_wait.h"

namespace tovi::interpreter {

namespace {

// The steps of the task this thread is running; set only while a drive() runs.
struct ThreadSteps {
  PHPInterpretation* owner = nullptr;
  int queued = 0;
  std::vector<platform::Task> pending;  // FIFO from `head`
  std::size_t head = 0;
};

thread_local ThreadSteps tSteps;

void post(PHPInterpretation& owner, platform::Task step) {
  owner.dispatch([owner = &owner, step = std::move(step)]() mutable {
    DeliveryTrampoline::drive(*owner, std::move(step));
  });
}

// Before a blocking wait: what this thread holds back becomes real tasks other workers can take.
void postPendingBeforeBlocking(void*) {
  ThreadSteps& steps = tSteps;
  if (steps.owner == nullptr) return;
  while (steps.head < steps.pending.size()) post(*steps.owner, std::move(steps.pending[steps.head++]));
  steps.pending.clear();
  steps.head = 0;
  // Later steps of this task are posted too: the thread may block again before they would run.
  steps.queued = DeliveryTrampoline::kStepsPerTask;
}

}  // namespace

void DeliveryTrampoline::drive(PHPInterpretation& owner, platform::Task step) {
  ThreadSteps& steps = tSteps;
  if (steps.owner != nullptr) {
    // Already driving on this thread (a task run inside a task): after the running step.
    if (steps.owner == &owner) {
      steps.pending.push_back(std::move(step));
    } else {
      post(owner, std::move(step));
    }
    return;
  }
  steps.owner = &owner;
  steps.queued = 0;
  platform::ScopedBlockingWait::setFlushBeforeBlocking(&postPendingBeforeBlocking, nullptr);
  step();
  step.reset();
  while (steps.head < steps.pending.size()) {
    platform::Task next = std::move(steps.pending[steps.head++]);
    next();
  }
  steps.pending.clear();
  steps.head = 0;
  platform::ScopedBlockingWait::setFlushBeforeBlocking(nullptr, nullptr);
  steps.owner = nullptr;
}

bool DeliveryTrampoline::queue(const PHPInterpretation& owner, platform::Task& step) {
  ThreadSteps& steps = tSteps;
  if (steps.owner != &owner || steps.queued >= kStepsPerTask) return false;
  ++steps.queued;
  steps.pending.push_back(std::move(step));
  return true;
}

}  // namespace tovi::interpreter
