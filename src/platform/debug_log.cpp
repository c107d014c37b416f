/*
 * Keeps one process-wide log state, created on first use. Each line goes to standard error when
 * the variable was set at that moment, then to the installed observer, both under one mutex, so
 * lines never interleave.
 */
#include "platform/debug_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tovi::platform {
namespace {

struct DebugLogState {
  // -- protected by mutex
  std::mutex mutex;
  std::function<void(std::string_view)> observer;
  // -- immutable
  bool toStandardError = std::getenv("TOVI_DEBUG") != nullptr;
};

DebugLogState& state() {
  static DebugLogState instance;
  return instance;
}

}  // namespace

void debugLog(std::string_view line) {
  DebugLogState& log = state();
  std::lock_guard lock(log.mutex);
  if (log.toStandardError) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  // The observer runs with the mutex held, so it must not log or install an observer itself, or it
  // deadlocks.
  if (log.observer) log.observer(line);
}

std::function<void(std::string_view)> setDebugLogObserver(std::function<void(std::string_view)> observer) {
  DebugLogState& log = state();
  std::lock_guard lock(log.mutex);
  std::swap(log.observer, observer);
  return observer;
}

}  // namespace tovi::platform
