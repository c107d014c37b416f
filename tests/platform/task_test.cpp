#include "platform/task.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>

namespace tovi::platform {
namespace {

// Counts live copies, to show that moves and resets leave exactly one owner and no leak.
struct Tracked {
  explicit Tracked(int* live) : live(live) { ++*live; }
  Tracked(const Tracked& other) : live(other.live) { ++*live; }
  Tracked(Tracked&& other) noexcept : live(other.live) { ++*live; }
  ~Tracked() { --*live; }
  int* live;
};

template <std::size_t PaddingBytes>
struct Capture {
  Tracked tracked;
  std::array<char, PaddingBytes> padding{};
  int* calls;
  void operator()() { ++*calls; }
};

template <typename T>
class TaskStorageTest : public ::testing::Test {};

// One callable that fits inline and one that must go to the heap.
using Sizes = ::testing::Types<Capture<8>, Capture<200>>;
TYPED_TEST_SUITE(TaskStorageTest, Sizes);

TYPED_TEST(TaskStorageTest, MovesOwnershipAndDestroysOnce) {
  int live = 0;
  int calls = 0;
  {
    Task task(TypeParam{Tracked(&live), {}, &calls});
    EXPECT_EQ(live, 1);
    task();
    task();  // repeating timers call the same task again
    Task moved(std::move(task));
    EXPECT_FALSE(task);  // NOLINT(bugprone-use-after-move): a moved-from task is empty
    EXPECT_TRUE(moved);
    moved();
    Task assigned;
    assigned = std::move(moved);
    assigned();
    EXPECT_EQ(live, 1);
    EXPECT_EQ(calls, 4);

    Task replaced(TypeParam{Tracked(&live), {}, &calls});
    EXPECT_EQ(live, 2);
    replaced = std::move(assigned);  // the old callable of `replaced` dies
    EXPECT_EQ(live, 1);
    replaced.reset();
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(replaced);
  }
  EXPECT_EQ(live, 0);
}

TEST(TaskTest, HoldsMoveOnlyCaptures) {
  auto value = std::make_unique<int>(41);
  int seen = 0;
  Task task([value = std::move(value), &seen] { seen = *value + 1; });
  Task moved = std::move(task);
  moved();
  EXPECT_EQ(seen, 42);
}

TEST(TaskTest, SelfMoveAssignmentKeepsTheCallable) {
  int calls = 0;
  Task task([&calls] { ++calls; });
  Task& alias = task;
  task = std::move(alias);
  ASSERT_TRUE(task);
  task();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tovi::platform
