#pragma once
// The debug log: lines for developers (timers scheduled and fired, the player library's own messages),
// never on standard output. They go to standard error when TOVI_DEBUG is set in the environment, and to
// an observer when one is installed (tests read them there).
//
//   debugLog("sync timer: scheduled for " + text);

#include <functional>
#include <string>
#include <string_view>

namespace tovi::platform {

void debugLog(std::string_view line);

// Installs `observer` (empty: none) and returns the previous one. The observer may run on any thread.
std::function<void(std::string_view)> setDebugLogObserver(std::function<void(std::string_view)> observer);

}  // namespace tovi::platform
