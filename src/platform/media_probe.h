#pragma once
// Reads what a media file says about itself with libavformat: duration, pixel size, codecs, media
// types, bit rates, audio layout and the container's tags. Only the file protocol is allowed (a
// playlist cannot make the probe fetch anything), and each probe has a size and a time budget.
// Thread-safe; call it off the main thread.

#include <chrono>
#include <string>

#include "nlohmann/json.hpp"

namespace tovi::platform {

// Bytes and time one probe may spend before it gives up with what it has.
inline constexpr std::int64_t kProbeSizeBudget = 8 << 20;
inline constexpr std::chrono::seconds kProbeTimeBudget{10};

// Adds the attributes the probe found (keys "kMDItem..."); false when the file is not media.
// "creation_time" of the container goes to kMDItemContentCreationDate as a date text.
bool probeMedia(const std::string& path, nlohmann::ordered_json& attributes);

}  // namespace tovi::platform
