#pragma once
// RecordingVideoView: the headless video view. Instead of painting it records each frame it takes from
// its sink on the main thread: when (steady and wall clock), its size, the marker its pixels show, and
// the view's frame and alpha in the tree at that moment.
//
//   auto video = RecordingVideoView::create(mainQueue, views.makeVideo());   // a view in a tree
//   auto alone = RecordingVideoView::create(mainQueue);                      // a tree of its own
//   player->setVideoSink(video->frameSink());
//   ... run the main queue ...
//   for (const auto& painted : video->paintedFrames()) ...

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/main_queue.h"
#include "platform/video_view.h"

namespace tovi::platform {

struct PaintedFrame {
  std::chrono::steady_clock::time_point steadyTime;
  std::chrono::system_clock::time_point wallTime;
  unsigned width = 0;
  unsigned height = 0;
  std::uint64_t serial = 0;
  std::optional<int> marker;
  Rect viewFrame;  // the video view's frame in its superview
  double alpha = 1;
};

class RecordingVideoView final : public VideoView, public std::enable_shared_from_this<RecordingVideoView> {
 public:
  // `view`: a video view of any view system.
  static std::shared_ptr<RecordingVideoView> create(MainQueue& mainQueue, std::shared_ptr<View> view);
  // A view that is the root of a headless tree of its own.
  static std::shared_ptr<RecordingVideoView> create(MainQueue& mainQueue);

  // Any thread.
  std::vector<PaintedFrame> paintedFrames() const;
  std::optional<PaintedFrame> lastPaintedFrame() const;

 private:
  explicit RecordingVideoView(std::shared_ptr<View> view) : VideoView(std::move(view)) {}
  void paint();

  // -- protected by mutex_
  mutable std::mutex mutex_;
  std::vector<PaintedFrame> painted_;
};

}  // namespace tovi::platform
