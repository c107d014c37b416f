/*
 * Checks ObjectLockTable, which hands out ObjectLockGuard values keyed by an object's address. A
 * key is re-entrant for the thread holding it, exclusive against other threads, and independent of
 * other keys even when many keys are in use. A guard carries the lock and can be moved or released
 * early; lockObject does the same through a table shared by the whole process.
 */
#include "platform/object_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/semaphore.h"

namespace tovi::platform {
namespace {

TEST(ObjectLockTest, SameThreadMayLockAKeyAgain) {
  ObjectLockTable table;
  int object = 0;
  // Held once here, then twice more in the inner block; leaving that block gives back only the two
  // inner levels.
  ObjectLockGuard outer = table.lock(&object);
  {
    ObjectLockGuard inner = table.lock(&object);
    ObjectLockGuard innermost = table.lock(&object);
    EXPECT_TRUE(innermost.ownsLock());
  }
  // Still held once: another thread must wait until the outer level is released.
  std::atomic<bool> acquired{false};
  std::thread other([&] {
    ObjectLockGuard guard = table.lock(&object);
    acquired = true;
  });
  // Gives the other thread time to try; if the lock were already free it would very likely have
  // set acquired by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(acquired.load());
  outer.unlock();
  other.join();
  EXPECT_TRUE(acquired.load());
}

TEST(ObjectLockTest, ExcludesOtherThreadsPerKey) {
  // Plain counters: only the lock orders their updates (ThreadSanitizer checks it).
  ObjectLockTable table;
  struct Counted {
    long count = 0;
  };
  std::vector<Counted> objects(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20'000; ++i) {
        // (i + t) spreads the four threads over the eight objects so they keep contending for the
        // same keys.
        Counted& object = objects[(i + t) % objects.size()];
        ObjectLockGuard guard = table.lock(&object);
        // Locking again while holding the key must not block, even under contention.
        ObjectLockGuard again = table.lock(&object);
        ++object.count;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  long total = 0;
  for (const Counted& object : objects) total += object.count;
  // 4 threads times 20,000 increments gives 80,000; any lost update shows up as a smaller total.
  EXPECT_EQ(total, 4 * 20'000);
}

TEST(ObjectLockTest, DistinctKeysDoNotBlockEachOther) {
  // Many keys, so several share a shard: holding one must not hold up the others.
  ObjectLockTable table;
  std::vector<int> objects(1000);
  ObjectLockGuard held = table.lock(&objects[0]);
  Semaphore done;
  std::thread other([&] {
    for (std::size_t i = 1; i < objects.size(); ++i) {
      ObjectLockGuard guard = table.lock(&objects[i]);
    }
    done.signal();
  });
  // A bounded wait makes a blocked key fail the test instead of hanging it.
  EXPECT_TRUE(done.waitFor(std::chrono::seconds(20)));
  other.join();
}

TEST(ObjectLockTest, GuardMovesOwnership) {
  ObjectLockTable table;
  int object = 0;
  ObjectLockGuard first = table.lock(&object);
  ObjectLockGuard second = std::move(first);
  EXPECT_FALSE(first.ownsLock());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(second.ownsLock());
  // Assigning an empty guard releases the lock that second held; the thread below would block for
  // ever otherwise.
  second = ObjectLockGuard();  // releases
  std::thread other([&] { ObjectLockGuard guard = table.lock(&object); });
  other.join();
}

TEST(ObjectLockTest, ProcessTable) {
  int object = 0;
  {
    ObjectLockGuard guard = lockObject(&object);
    ObjectLockGuard again = lockObject(&object);
  }
}

}  // namespace
}  // namespace tovi::platform
