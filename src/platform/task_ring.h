#pragma once
// TaskRing: a FIFO of tasks in one growable ring buffer; the queues' backing store. Unlike std::deque
// it keeps its capacity, so a steady flow of tasks allocates nothing (a deque allocates a block for
// every few tasks, often freeing it on another thread). Not thread-safe: each user guards its own.

#include <cstddef>
#include <memory>
#include <utility>

#include "platform/task.h"

namespace tovi::platform {

class TaskRing {
 public:
  bool empty() const noexcept { return count_ == 0; }
  std::size_t size() const noexcept { return count_; }

  void push(Task task) {
    if (count_ == capacity_) grow();
    slots_[(head_ + count_) & (capacity_ - 1)] = std::move(task);
    ++count_;
  }

  // The oldest task; the ring must not be empty.
  Task pop() noexcept {
    Task task = std::move(slots_[head_]);
    head_ = (head_ + 1) & (capacity_ - 1);
    --count_;
    return task;
  }

 private:
  static constexpr std::size_t kInitialCapacity = 64;

  void grow() {
    std::size_t capacity = capacity_ == 0 ? kInitialCapacity : capacity_ * 2;
    auto slots = std::make_unique_for_overwrite<Task[]>(capacity);  // empty tasks, no zero fill
    for (std::size_t i = 0; i < count_; ++i) slots[i] = std::move(slots_[(head_ + i) & (capacity_ - 1)]);
    slots_ = std::move(slots);
    capacity_ = capacity;
    head_ = 0;
  }

  std::unique_ptr<Task[]> slots_;
  std::size_t capacity_ = 0;  // zero or a power of two
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace tovi::platform
