#pragma once
// ConcurrentQueue: a labelled pool of workers that runs tasks concurrently (the interpretation queue).
//
//   ConcurrentQueue queue("interpretationQueue", {.monitor = &monitor});
//   queue.async([] { ... });
//
// Delivery is always asynchronous: a task never runs on the stack of the async() call, and other
// tasks may run before it. A task enqueued from a worker of the same queue goes to that worker's own
// queue without any shared lock: the first one into a "next task" slot that runs once the enqueuing
// task returns or blocks, further ones into a deque that idle workers steal from. Tasks from other
// threads go through a shared queue. Roughly FIFO, no ordering guarantee between tasks.
//
// At most `workers` tasks run at once, except that a worker blocked in a ScopedBlockingWait (any
// Semaphore wait) does not count: the pool starts or wakes another thread for its place, so tasks may
// wait for tasks submitted after them. Each waiting task holds a thread, so the system's limits on
// threads and memory mappings bound how many can wait at once (tens of thousands on Linux).
//
// The destructor lets every queued task run and waits for the workers to finish (when called from
// one of its own workers, it does not wait).

#include <memory>
#include <string>
#include <string_view>

#include "platform/task.h"

namespace tovi::platform {

class ActivityMonitor;

class ConcurrentQueue {
 public:
  struct Options {
    // Tasks running at once; 0 means one per hardware thread.
    unsigned workers = 0;
    // Counts every task from async() until it has returned (optional).
    ActivityMonitor* monitor = nullptr;
  };

  explicit ConcurrentQueue(std::string label, Options options);
  explicit ConcurrentQueue(std::string label) : ConcurrentQueue(std::move(label), Options{}) {}
  ~ConcurrentQueue();
  ConcurrentQueue(const ConcurrentQueue&) = delete;
  ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

  void async(Task task);

  const std::string& label() const;
  unsigned workerCount() const;
  // True on a thread that is running a task of this queue.
  bool isCurrent() const;

  class Pool;

 private:
  std::shared_ptr<Pool> pool_;
};

}  // namespace tovi::platform
