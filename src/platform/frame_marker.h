#pragma once
// Frame markers: test media carry their frame number in the top-left corner as three square blocks of
// grey, one hexadecimal digit each (least significant first), so a painted frame tells which source
// frame it was. Grey level of digit d: luma 22 + 13 d (studio range), well apart after compression.

#include <optional>

#include "platform/video_frame_sink.h"

namespace tovi::platform {

constexpr unsigned kMarkerBlockSize = 40;
constexpr unsigned kMarkerDigits = 3;

// The luma expression of ffmpeg's geq filter that draws the marker over a grey picture (quote it in a
// filter graph: it holds commas).
const char* frameMarkerLumaExpression();

// The frame number the marker shows, or nothing when the frame is too small for it.
std::optional<int> readFrameMarker(const VideoFrame& frame);

}  // namespace tovi::platform
