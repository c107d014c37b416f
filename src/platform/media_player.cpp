#include "platform/media_player.h"

namespace tovi::platform {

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
  return "unknown";
}

}  // namespace tovi::platform
