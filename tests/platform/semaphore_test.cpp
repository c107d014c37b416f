/*
 * Checks Semaphore as a counter: signal adds a unit, wait takes one or blocks, tryWait takes one
 * only if available, and waitFor gives up after a timeout. A signal given before the wait is kept,
 * and it orders the signaller's writes before the waiter's reads.
 */
#include "platform/semaphore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tovi::platform {
namespace {

using namespace std::chrono_literals;

TEST(SemaphoreTest, CountsSignalsGivenBeforeTheWaits) {
  // Starts with one unit; the signal makes two, so the next two takes succeed and the third fails.
  Semaphore semaphore(1);
  semaphore.signal();
  EXPECT_TRUE(semaphore.tryWait());
  semaphore.wait();  // the second unit, without blocking
  EXPECT_FALSE(semaphore.tryWait());
  EXPECT_FALSE(semaphore.waitFor(10ms));
}

TEST(SemaphoreTest, WaitReturnsOnceAnotherThreadSignals) {
  Semaphore semaphore;
  int value = 0;
  std::thread signaller([&] {
    value = 7;  // ordered before the waiter's read by the semaphore
    semaphore.signal();
  });
  semaphore.wait();
  EXPECT_EQ(value, 7);
  signaller.join();
}

TEST(SemaphoreTest, TimedWaitTakesALaterSignal) {
  Semaphore semaphore;
  std::thread signaller([&] {
    std::this_thread::sleep_for(20ms);
    semaphore.signal();
  });
  EXPECT_TRUE(semaphore.waitFor(10s));
  // The one signal was consumed by waitFor, so nothing is left.
  EXPECT_FALSE(semaphore.tryWait());
  signaller.join();
}

}  // namespace
}  // namespace tovi::platform
