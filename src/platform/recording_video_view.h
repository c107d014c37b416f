#pragma once
// RecordingVideoView: the headless video view. Instead of painting it records each frame it takes from
// its sink on the main thread: when (steady and wall clock), its size and the marker its pixels show.
//
//   auto view = RecordingVideoView::create(mainQueue);
//   player->setVideoSink(view->frameSink());
//   ... run the main queue ...
//   for (const auto& painted : view->paintedFrames()) ...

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
};

class RecordingVideoView final : public VideoView, public std::enable_shared_from_this<RecordingVideoView> {
 public:
  static std::shared_ptr<RecordingVideoView> create(MainQueue& mainQueue);

  std::shared_ptr<VideoFrameSink> frameSink() const override { return sink_; }
  void setFrame(const ViewRect& frame) override;
  ViewRect frame() const override;
  void setAlpha(double alpha) override;
  double alpha() const override;

  std::vector<PaintedFrame> paintedFrames() const;
  std::optional<PaintedFrame> lastPaintedFrame() const;

 private:
  RecordingVideoView() = default;
  void paint();

  const std::shared_ptr<VideoFrameSink> sink_ = std::make_shared<VideoFrameSink>();

  // -- protected by mutex_
  mutable std::mutex mutex_;
  ViewRect frame_;
  double alpha_ = 1;
  std::vector<PaintedFrame> painted_;
};

}  // namespace tovi::platform
