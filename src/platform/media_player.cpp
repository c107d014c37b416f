/*
 * Keeps the process-wide player command-line options behind a mutex, and maps each PlayerState to
 * a lowercase name.
 */
#include "platform/media_player.h"

#include <mutex>

namespace tovi::platform {
namespace {

struct CommandLineOptions {
  // -- protected by mutex
  std::mutex mutex;
  std::vector<std::string> options;
};

CommandLineOptions& commandLineOptions() {
  // Built on first use, so setting the options at start-up does not depend on the order in which
  // statics are initialized.
  static CommandLineOptions instance;
  return instance;
}

}  // namespace

void setPlayerCommandLineOptions(std::vector<std::string> options) {
  CommandLineOptions& given = commandLineOptions();
  std::lock_guard lock(given.mutex);
  given.options = std::move(options);
}

std::vector<std::string> playerCommandLineOptions() {
  CommandLineOptions& given = commandLineOptions();
  std::lock_guard lock(given.mutex);
  // Returns a copy, so the caller can use it after the lock is released.
  return given.options;
}

const char* playerStateName(PlayerState state) {
  switch (state) {
    case PlayerState::nothing:
      return "nothing";
    case PlayerState::opening:
      return "opening";
    case PlayerState::buffering:
      return "buffering";
    case PlayerState::playing:
      return "playing";
    case PlayerState::paused:
      return "paused";
    case PlayerState::stopped:
      return "stopped";
    case PlayerState::ended:
      return "ended";
    case PlayerState::error:
      return "error";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "unknown";
}

}  // namespace tovi::platform
