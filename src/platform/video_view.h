#pragma once
// VideoView: a view a player draws into. It is a video view of the view tree (platform/views.h), so it
// sits among web views and boxes like any other: frame, alpha, hidden and its place among its siblings
// are the tree view's. It owns the frame sink the player fills and paints the newest frame aspect-fit on
// black at that frame and alpha. The GTK view paints with cairo; RecordingVideoView (headless) logs each
// frame it would paint.
//
//   auto video = GtkVideoView::create(mainQueue, views.makeVideo());
//   root->addSubview(video->view());                 // above the root's other subviews
//   player->setVideoSink(video->frameSink());

#include <memory>

#include "platform/video_frame_sink.h"
#include "platform/views.h"

namespace tovi::platform {

// Where a picture of the source size goes inside `bounds`: as large as fits, aspect kept, centred
// (the rest is black).
Rect aspectFit(unsigned sourceWidth, unsigned sourceHeight, const Rect& bounds);

class VideoView {
 public:
  VideoView(const VideoView&) = delete;
  VideoView& operator=(const VideoView&) = delete;
  virtual ~VideoView() = default;

  // Shared with the player: the sink outlives whichever of the two goes last.
  const std::shared_ptr<VideoFrameSink>& frameSink() const { return sink_; }

  // The view in the tree, of kind video. Main thread only, like every view.
  const std::shared_ptr<View>& view() const { return view_; }
  void setFrame(const Rect& frame) { view_->setFrame(frame); }
  Rect frame() const { return view_->frame(); }
  void setAlpha(double alpha) { view_->setAlpha(alpha); }
  double alpha() const { return view_->alpha(); }

 protected:
  explicit VideoView(std::shared_ptr<View> view) : view_(std::move(view)) {}
  // A view that adds behaviour to another: same tree view, same sink, the other still paints.
  VideoView(std::shared_ptr<View> view, std::shared_ptr<VideoFrameSink> sink)
      : sink_(std::move(sink)), view_(std::move(view)) {}

 private:
  const std::shared_ptr<VideoFrameSink> sink_ = std::make_shared<VideoFrameSink>();
  const std::shared_ptr<View> view_;
};

}  // namespace tovi::platform
