#pragma once
// GlibMainQueue: a MainQueue served by a GLib main context (the app's main loop, GTK or not).
//
//   GlibMainQueue mainQueue(nullptr, &monitor);   // the default main context
//   g_main_loop_run(loop);                        // or gtk_main()
//
// One GSource attached to the context runs posted tasks and timers; posting from another thread wakes
// the context. The main thread is the thread that created the queue; create it on the thread that
// iterates the context.

#include <chrono>
#include <memory>

#include "platform/main_queue.h"

typedef struct _GMainContext GMainContext;

namespace tovi::platform {

class ActivityMonitor;

class GlibMainQueue final : public MainQueue {
 public:
  // `context` null means the default main context.
  explicit GlibMainQueue(GMainContext* context = nullptr, ActivityMonitor* monitor = nullptr);
  ~GlibMainQueue() override;

  void post(Task task) override;
  bool isMainThread() const override;
  Timer startTimer(std::chrono::steady_clock::duration interval, TimerRepeat repeat, Task action) override;

  class Source;

 private:
  std::unique_ptr<Source> source_;
};

}  // namespace tovi::platform
