/*
 * Computes where a video frame is drawn inside a view's bounds.
 */
#include "platform/video_view.h"

#include <algorithm>

namespace tovi::platform {

Rect aspectFit(unsigned sourceWidth, unsigned sourceHeight, const Rect& bounds) {
  if (sourceWidth == 0 || sourceHeight == 0 || bounds.width <= 0 || bounds.height <= 0) return {};
  // The smaller ratio wins: 1920x1080 in 800x600 scales by 800/1920 to 800x450, placed 75 down.
  double scale = std::min(bounds.width / sourceWidth, bounds.height / sourceHeight);
  double width = sourceWidth * scale;
  double height = sourceHeight * scale;
  return {bounds.x + (bounds.width - width) / 2, bounds.y + (bounds.height - height) / 2, width, height};
}

}  // namespace tovi::platform
