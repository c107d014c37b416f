// Deliveries handed on inside the delivering task: a long chain keeps the native stack flat, other
// work still runs before the chain ends, and a delivery that blocks waiting for the one queued behind
// it does not wait for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <limits>

#include "interpreter/interpretation.h"
#include "platform/semaphore.h"

namespace tovi::interpreter::testing {
namespace {

using values::Value;

InterpretationOptions oneWorker() {
  InterpretationOptions options;
  options.workers = 1;
  return options;
}

// A chain of deliveries, each delivering the next from inside its continuation.
struct Chain {
  PHPInterpretation* interpretation = nullptr;
  int length = 0;
  std::atomic<int> delivered{0};
  std::atomic<int> otherWorkRanAt{-1};
  std::uintptr_t lowestFrame = std::numeric_limits<std::uintptr_t>::max();
  std::uintptr_t highestFrame = 0;
  std::promise<void> finished;

  void deliver(int index) {
    interpretation->deliverLater(Continuation::of([this, index](Value value) {
                                   const volatile char frame = 0;
                                   const auto at = reinterpret_cast<std::uintptr_t>(&frame);
                                   lowestFrame = std::min(lowestFrame, at);
                                   highestFrame = std::max(highestFrame, at);
                                   EXPECT_EQ(value.numberValue(), index);
                                   delivered.fetch_add(1);
                                   if (index == 0) {
                                     interpretation->dispatch([this] { otherWorkRanAt = delivered.load(); });
                                   }
                                   if (index + 1 < length) {
                                     deliver(index + 1);
                                   } else {
                                     finished.set_value();
                                   }
                                 }),
                                 Value::number(index));
  }
};

TEST(DeliveryTrampoline, LongChainKeepsTheStackFlatAndLetsOtherWorkIn) {
  auto interpretation = PHPInterpretation::create(oneWorker());
  Chain chain;
  chain.interpretation = interpretation.get();
  chain.length = 200000;
  chain.deliver(0);
  ASSERT_EQ(chain.finished.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(chain.delivered.load(), chain.length);
  // Every delivery ran at the bottom of a task, never on the stack of the one before it.
  EXPECT_LT(chain.highestFrame - chain.lowestFrame, 64u * 1024u);
  // Work queued beside the chain ran long before the chain's end.
  EXPECT_GE(chain.otherWorkRanAt.load(), 1);
  EXPECT_LT(chain.otherWorkRanAt.load(), chain.length / 10);
  interpretation->dispose();
}

TEST(DeliveryTrampoline, BlockingDeliveryDoesNotWaitForTheOneQueuedBehindIt) {
  auto interpretation = PHPInterpretation::create(oneWorker());
  platform::Semaphore secondRan;
  std::promise<bool> firstDone;
  PHPInterpretation* engine = interpretation.get();
  engine->deliverLater(Continuation::of([&, engine](Value) {
                         engine->deliverLater(Continuation::of([&](Value) { secondRan.signal(); }), Value());
                         // The second delivery was queued behind this one on this thread; the only
                         // worker now blocks until it has run.
                         firstDone.set_value(secondRan.waitFor(std::chrono::seconds(30)));
                       }),
                       Value());
  auto done = firstDone.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(done.get());
  interpretation->dispose();
}

}  // namespace
}  // namespace tovi::interpreter::testing
