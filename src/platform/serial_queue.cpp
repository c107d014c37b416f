#include "platform/serial_queue.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/activity_monitor.h"
#include "platform/semaphore.h"
#include "platform/task_ring.h"

namespace tovi::platform {

// Shared with the queue's thread, so the thread may finish the queued tasks after the queue object is
// gone (when it is destroyed from one of its own tasks).
class SerialQueue::State {
 public:
  State(std::string label, ActivityMonitor* monitor) : label_(std::move(label)), monitor_(monitor) {}

  const std::string label_;
  ActivityMonitor* const monitor_;

  static thread_local const State* tCurrent;

  void async(Task task, const std::shared_ptr<State>& self) {
    if (monitor_ != nullptr) monitor_->begin();
    std::lock_guard lock(mutex_);
    tasks_.push(std::move(task));
    if (!thread_.joinable()) {
      // Started with the first task: many queues are created and never used.
      thread_ = std::thread([self] { self->threadMain(); });
    }
    wake_.notify_one();
  }

  void shutdown() {
    std::thread thread;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      wake_.notify_one();
      thread = std::move(thread_);
    }
    if (!thread.joinable()) return;
    if (tCurrent == this) {
      thread.detach();
    } else {
      thread.join();
    }
  }

 private:
  void threadMain() {
    tCurrent = this;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !tasks_.empty() || stopping_; });
      if (tasks_.empty()) break;  // stopping, and everything has run
      Task task = tasks_.pop();
      lock.unlock();
      task();
      task.reset();
      if (monitor_ != nullptr) monitor_->end();
      lock.lock();
    }
    tCurrent = nullptr;
  }

  std::mutex mutex_;
  // -- protected by mutex_
  std::condition_variable wake_;
  TaskRing tasks_;
  std::thread thread_;
  bool stopping_ = false;
};

thread_local const SerialQueue::State* SerialQueue::State::tCurrent = nullptr;

SerialQueue::SerialQueue(std::string label, ActivityMonitor* monitor)
    : state_(std::make_shared<State>(std::move(label), monitor)) {}

SerialQueue::~SerialQueue() {
  state_->shutdown();
}

void SerialQueue::async(Task task) {
  state_->async(std::move(task), state_);
}

void SerialQueue::sync(Task task) {
  if (isCurrent()) {
    task();  // waiting for ourselves would never end
    return;
  }
  Semaphore done;
  state_->async(
      [&task, &done] {
        task();
        done.signal();
      },
      state_);
  done.wait();
}

void SerialQueue::barrierAndWait() {
  sync([] {});
}

const std::string& SerialQueue::label() const {
  return state_->label_;
}

bool SerialQueue::isCurrent() const {
  return State::tCurrent == state_.get();
}

}  // namespace tovi::platform
