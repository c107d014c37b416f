#include "interpreter/delivery_trampoline.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "interpreter/interpretation.h"
#include "platform/blocking_wait.h"

namespace tovi::interpreter {

namespace {

struct PendingDelivery {
  Continuation continuation;
  values::Value value;
};

// The deliveries of the task this thread is running; set only while a drive() runs.
struct ThreadDeliveries {
  PHPInterpretation* owner = nullptr;
  int handedOn = 0;
  std::vector<PendingDelivery> pending;  // FIFO from `head`
  std::size_t head = 0;
};

thread_local ThreadDeliveries tDeliveries;

void postDelivery(PHPInterpretation& owner, PendingDelivery delivery) {
  owner.dispatch([owner = &owner, continuation = std::move(delivery.continuation),
                  value = std::move(delivery.value)]() mutable {
    DeliveryTrampoline::drive(*owner, std::move(continuation), std::move(value));
  });
}

// Before a blocking wait: what this thread holds back becomes real tasks other workers can take.
void postPendingBeforeBlocking(void*) {
  ThreadDeliveries& deliveries = tDeliveries;
  if (deliveries.owner == nullptr) return;
  while (deliveries.head < deliveries.pending.size()) {
    postDelivery(*deliveries.owner, std::move(deliveries.pending[deliveries.head++]));
  }
  deliveries.pending.clear();
  deliveries.head = 0;
  // Later deliveries of this task are posted too: the thread may block again before they run.
  deliveries.handedOn = DeliveryTrampoline::kDeliveriesPerTask;
}

}  // namespace

void DeliveryTrampoline::drive(PHPInterpretation& owner, Continuation continuation, values::Value value) {
  ThreadDeliveries& deliveries = tDeliveries;
  if (deliveries.owner != nullptr) {
    // Already driving on this thread (a task run inside a task): queue behind the running delivery.
    PendingDelivery delivery{std::move(continuation), std::move(value)};
    if (deliveries.owner == &owner) {
      deliveries.pending.push_back(std::move(delivery));
    } else {
      postDelivery(owner, std::move(delivery));
    }
    return;
  }
  deliveries.owner = &owner;
  deliveries.handedOn = 0;
  platform::ScopedBlockingWait::setFlushBeforeBlocking(&postPendingBeforeBlocking, nullptr);
  continuation(std::move(value));
  while (deliveries.head < deliveries.pending.size()) {
    PendingDelivery next = std::move(deliveries.pending[deliveries.head++]);
    next.continuation(std::move(next.value));
  }
  deliveries.pending.clear();
  deliveries.head = 0;
  platform::ScopedBlockingWait::setFlushBeforeBlocking(nullptr, nullptr);
  deliveries.owner = nullptr;
}

bool DeliveryTrampoline::queue(const PHPInterpretation& owner, Continuation& continuation,
                               values::Value& value) {
  ThreadDeliveries& deliveries = tDeliveries;
  if (deliveries.owner != &owner || deliveries.handedOn >= kDeliveriesPerTask) return false;
  ++deliveries.handedOn;
  deliveries.pending.push_back(PendingDelivery{std::move(continuation), std::move(value)});
  return true;
}

}  // namespace tovi::interpreter
