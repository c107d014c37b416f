#pragma once
// SerialQueue: a labelled queue that runs its tasks one at a time, in submission order, on a thread
// of its own (the page bridges' queues).
//
//   SerialQueue queue("wkMessagesQueue", &monitor);
//   queue.async([] { ... });
//   queue.sync([&] { result = compute(); });   // runs it and waits
//   queue.barrierAndWait();                     // every task submitted before has finished
//
// sync() and barrierAndWait() wait on a Semaphore, so they are safe on a ConcurrentQueue worker; on
// the queue's own thread they run inline instead of deadlocking. The destructor runs every queued task
// first (from the queue's own thread, it does not wait).

#include <memory>
#include <string>

#include "platform/task.h"

namespace tovi::platform {

class ActivityMonitor;

class SerialQueue {
 public:
  explicit SerialQueue(std::string label, ActivityMonitor* monitor = nullptr);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(Task task);
  void sync(Task task);
  void barrierAndWait();

  const std::string& label() const;
  // True on the queue's own thread while it runs a task.
  bool isCurrent() const;

  class State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tovi::platform
