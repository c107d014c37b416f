/*
 * Reads the frame number back from a decoded frame by averaging each marker block and mapping its
 * grey level to a hexadecimal digit.
 */
#include "platform/frame_marker.h"

#include <cmath>

namespace tovi::platform {

const char* frameMarkerLumaExpression() {
  return "if(lt(Y,40)*lt(X,120),22+13*mod(floor(N/pow(16,floor(X/40))),16),128)";
}

std::optional<int> readFrameMarker(const VideoFrame& frame) {
  if (!frame.buffer || frame.width < kMarkerBlockSize * kMarkerDigits || frame.height < kMarkerBlockSize) {
    return std::nullopt;
  }
  int number = 0;
  int weight = 1;
  for (unsigned digit = 0; digit < kMarkerDigits; ++digit) {
    // The mean green of the block's middle, away from edges blurred by compression and scaling.
    unsigned x0 = digit * kMarkerBlockSize + 12;
    double sum = 0;
    int count = 0;
    for (unsigned y = 12; y < kMarkerBlockSize - 12; ++y) {
      const std::uint8_t* row = frame.pixels() + std::size_t{y} * frame.pitch;
      for (unsigned x = x0; x < x0 + kMarkerBlockSize - 24; ++x) {
        sum += row[x * 4 + 1];
        ++count;
      }
    }
    // Green of these grey pixels is full range; this maps it to studio-range luma and rounds to
    // the nearest step of 13 above 22: green 83 gives luma 87.3, then (87.3 − 22) / 13 ≈ 5.02, so
    // the digit is 5.
    double luma = sum / count * 219.0 / 255.0 + 16.0;
    long value = std::lround((luma - 22.0) / 13.0);
    if (value < 0) value = 0;
    if (value > 15) value = 15;
    number += static_cast<int>(value) * weight;
    weight *= 16;
  }
  return number;
}

}  // namespace tovi::platform
