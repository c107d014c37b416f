#pragma once
// VideoView: a view a player draws into. It owns the frame sink the player fills and paints the newest
// frame aspect-fit on black, with its alpha, at its frame in the window. The GTK view paints with cairo;
// RecordingVideoView (headless) logs each frame it would paint.

#include <memory>

#include "platform/video_frame_sink.h"

namespace tovi::platform {

struct ViewRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const ViewRect&) const = default;
};

// Where a picture of the source size goes inside `bounds`: as large as fits, aspect kept, centred
// (the rest is black).
ViewRect aspectFit(unsigned sourceWidth, unsigned sourceHeight, const ViewRect& bounds);

class VideoView {
 public:
  virtual ~VideoView() = default;

  // Shared with the player: the sink outlives whichever of the two goes last.
  virtual std::shared_ptr<VideoFrameSink> frameSink() const = 0;

  virtual void setFrame(const ViewRect& frame) = 0;
  virtual ViewRect frame() const = 0;
  virtual void setAlpha(double alpha) = 0;
  virtual double alpha() const = 0;
};

}  // namespace tovi::platform
