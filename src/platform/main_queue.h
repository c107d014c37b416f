#pragma once
// MainQueue: tasks and timers on the main thread, with two drivers behind this interface:
// GlibMainQueue (a GLib main context; the app) and RunLoopMainQueue (a plain loop on the calling
// thread; tools and tests).
//
//   mainQueue.post([] { ... });                        // runs later on the main thread
//   mainQueue.postAndWait([&] { frame = view.frame(); }); // from a worker: runs it there and waits
//   auto timer = mainQueue.startTimer(100ms, TimerRepeat::once, [] { ... });
//
// postAndWait waits on a Semaphore (blocking-aware, no time limit); on the main thread itself it runs
// the task inline. Posted tasks run in order. The main thread is the thread that created the queue.

#include <chrono>

#include "platform/task.h"
#include "platform/timer.h"

namespace tovi::platform {

class MainQueue {
 public:
  virtual ~MainQueue() = default;

  virtual void post(Task task) = 0;
  void postAndWait(Task task);
  virtual bool isMainThread() const = 0;

  // `action` runs on the main thread once after `interval`, or every `interval` until cancelled.
  virtual Timer startTimer(std::chrono::steady_clock::duration interval, TimerRepeat repeat, Task action) = 0;
};

}  // namespace tovi::platform
