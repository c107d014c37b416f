#pragma once
// The app's log: "log" lines of scripts and diagnostics go to GLib's structured log, domain "tovi",
// message level (the journal when standard error is connected to it, else standard error).

#include <string_view>

namespace tovi::host {

void appLog(std::string_view line);

}  // namespace tovi::host
