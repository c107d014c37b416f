/*
 * Runs a MainQueueCore from a GLib main context through one custom GSource. The prepare callback
 * turns the core's next wake time into the poll timeout, the check callback tests whether that
 * time has come, and the dispatch callback runs whatever is ready. The core's wake callback calls
 * g_main_context_wakeup, so a post from another thread interrupts a poll that would otherwise
 * sleep until the old timeout.
 */
#include "platform/glib_main_queue.h"

#include <glib.h>

#include "platform/main_queue_core.h"

namespace tovi::platform {

namespace {

// The GSource that GLib iterates; it only points at the queue's core.
struct CoreSource {
  GSource base;
  MainQueueCore* core;
};

// Milliseconds until `when`, at least 0 and at most G_MAXINT; 1.2 ms left gives 2.
gint millisecondsUntil(MainQueueCore::Clock::time_point when) {
  auto left = when - MainQueueCore::Clock::now();
  if (left <= MainQueueCore::Clock::duration::zero()) return 0;
  // Rounded up: waking before the due time would only spin until it.
  auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<gint>(std::min<long long>(milliseconds, G_MAXINT));
}

gboolean prepare(GSource* source, gint* timeout) {
  auto* core = reinterpret_cast<CoreSource*>(source)->core;
  // With nothing scheduled, -1 lets GLib poll without a limit; a zero timeout means something is
  // due, so the source reports itself ready without polling.
  std::optional<MainQueueCore::Clock::time_point> when = core->nextWakeTime();
  *timeout = when ? millisecondsUntil(*when) : -1;
  return *timeout == 0;
}

gboolean check(GSource* source) {
  auto* core = reinterpret_cast<CoreSource*>(source)->core;
  std::optional<MainQueueCore::Clock::time_point> when = core->nextWakeTime();
  // Asked again after the poll, since the due time may have come while it waited.
  return when && *when <= MainQueueCore::Clock::now();
}

gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
  reinterpret_cast<CoreSource*>(source)->core->runReady();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs kSourceFuncs = {prepare, check, dispatch, nullptr, nullptr, nullptr};

}  // namespace

class GlibMainQueue::Source {
 public:
  // The context is referenced so that it outlives the source attached to it. core_ is declared
  // after context_, so the wake lambda finds context_ already set.
  Source(GMainContext* context, ActivityMonitor* monitor)
      : context_(context != nullptr ? g_main_context_ref(context)
                                    : g_main_context_ref(g_main_context_default())),
        core_(monitor, [this] { g_main_context_wakeup(context_); }) {
    source_ = g_source_new(&kSourceFuncs, sizeof(CoreSource));
    reinterpret_cast<CoreSource*>(source_)->core = &core_;
    g_source_set_name(source_, "tovi main queue");
    g_source_attach(source_, context_);
  }

  // The GSource is destroyed before core_ is, so GLib can no longer call dispatch on a destroyed
  // core.
  ~Source() {
    g_source_destroy(source_);
    g_source_unref(source_);
    g_main_context_unref(context_);
  }

  MainQueueCore& core() { return core_; }

 private:
  GMainContext* const context_;
  MainQueueCore core_;
  GSource* source_;
};

GlibMainQueue::GlibMainQueue(GMainContext* context, ActivityMonitor* monitor)
    : source_(std::make_unique<Source>(context, monitor)) {}

GlibMainQueue::~GlibMainQueue() = default;

void GlibMainQueue::post(Task task) {
  source_->core().post(std::move(task));
}

bool GlibMainQueue::isMainThread() const {
  return source_->core().isMainThread();
}

Timer GlibMainQueue::startTimer(std::chrono::steady_clock::duration interval, TimerRepeat repeat,
                                Task action) {
  return source_->core().startTimer(interval, repeat, std::move(action));
}

}  // namespace tovi::platform
