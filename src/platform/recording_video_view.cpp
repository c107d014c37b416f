/*
 * Builds the headless recording view and fills its log. The sink's redraw request posts paint onto
 * the main queue, paint appends a PaintedFrame under mutex_, and the readers copy the log under
 * the same mutex.
 */
#include "platform/recording_video_view.h"

#include "platform/frame_marker.h"
#include "platform/headless_views.h"

namespace tovi::platform {

std::shared_ptr<RecordingVideoView> RecordingVideoView::create(MainQueue& mainQueue,
                                                               std::shared_ptr<View> view) {
  std::shared_ptr<RecordingVideoView> video(new RecordingVideoView(std::move(view)));
  // The posted task holds only a weak pointer, so a paint still queued after the view is gone does
  // nothing and the queue keeps no view alive.
  std::weak_ptr<RecordingVideoView> weakVideo = video;
  MainQueue* queue = &mainQueue;
  // Runs on the decoder thread: only a post, so the decoder never waits for the main thread.
  video->frameSink()->setRedrawRequest([queue, weakVideo] {
    queue->post([weakVideo] {
      if (auto video = weakVideo.lock()) video->paint();
    });
  });
  return video;
}

std::shared_ptr<RecordingVideoView> RecordingVideoView::create(MainQueue& mainQueue) {
  // The view shares the ownership of its system, which goes after it.
  struct OwnTree {
    HeadlessViewSystem system;
    std::shared_ptr<View> view = system.makeVideo();
  };
  auto tree = std::make_shared<OwnTree>();
  // The aliasing constructor points at the view but owns the whole OwnTree, so the system lives as
  // long as any copy of this pointer.
  return create(mainQueue, std::shared_ptr<View>(tree, tree->view.get()));
}

void RecordingVideoView::paint() {
  std::optional<VideoFrame> frame = frameSink()->takeNewestForPainting();
  // Nothing is recorded when the sink has no frame to give.
  if (!frame) return;
  PaintedFrame painted{std::chrono::steady_clock::now(),
                       std::chrono::system_clock::now(),
                       frame->width,
                       frame->height,
                       frame->serial,
                       readFrameMarker(*frame),
                       view()->frame(),
                       view()->alpha()};
  // The view's frame and alpha are read before locking; mutex_ guards only the log.
  std::lock_guard lock(mutex_);
  painted_.push_back(painted);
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
