/*
 * Sends each line to GLib's structured log, copied into a string first so the text ends in a NUL.
 */
#include "host/app_log.h"

#include <glib.h>

#include <string>

namespace tovi::host {

void appLog(std::string_view line) {
  const std::string text(line);
  g_log_structured("tovi", G_LOG_LEVEL_MESSAGE, "MESSAGE", "%s", text.c_str());
}

}  // namespace tovi::host
