#include "platform/recording_video_view.h"

#include "platform/frame_marker.h"

namespace tovi::platform {

std::shared_ptr<RecordingVideoView> RecordingVideoView::create(MainQueue& mainQueue) {
  std::shared_ptr<RecordingVideoView> view(new RecordingVideoView());
  std::weak_ptr<RecordingVideoView> weakView = view;
  MainQueue* queue = &mainQueue;
  // Runs on the decoder thread: only a post, so the decoder never waits for the main thread.
  view->sink_->setRedrawRequest([queue, weakView] {
    queue->post([weakView] {
      if (auto view = weakView.lock()) view->paint();
    });
  });
  return view;
}

void RecordingVideoView::paint() {
  std::optional<VideoFrame> frame = sink_->takeNewestForPainting();
  if (!frame) return;
  PaintedFrame painted{std::chrono::steady_clock::now(),
                       std::chrono::system_clock::now(),
                       frame->width,
                       frame->height,
                       frame->serial,
                       readFrameMarker(*frame)};
  std::lock_guard lock(mutex_);
  painted_.push_back(painted);
}

void RecordingVideoView::setFrame(const ViewRect& frame) {
  std::lock_guard lock(mutex_);
  frame_ = frame;
}

ViewRect RecordingVideoView::frame() const {
  std::lock_guard lock(mutex_);
  return frame_;
}

void RecordingVideoView::setAlpha(double alpha) {
  std::lock_guard lock(mutex_);
  alpha_ = alpha;
}

double RecordingVideoView::alpha() const {
  std::lock_guard lock(mutex_);
  return alpha_;
}

std::vector<PaintedFrame> RecordingVideoView::paintedFrames() const {
  std::lock_guard lock(mutex_);
  return painted_;
}

std::optional<PaintedFrame> RecordingVideoView::lastPaintedFrame() const {
  std::lock_guard lock(mutex_);
  if (painted_.empty()) return std::nullopt;
  return painted_.back();
}

}  // namespace tovi::platform
