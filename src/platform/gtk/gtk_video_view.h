#pragma once
// GtkVideoView: the video view of the app. Its view is a video view of a GtkViewSystem (a
// ToviViewContainer among the other views' widgets) whose content is the newest frame of the sink,
// painted with cairo aspect-fit on black; the view's alpha is the widget's opacity. A published frame
// asks for one redraw through the main queue; the paint takes the newest frame then.
//
//   auto video = GtkVideoView::create(mainQueue, views.makeVideo());
//   root->addSubview(video->view());
//   player->setVideoSink(video->frameSink());

#include <gtk/gtk.h>

#include <memory>

#include "platform/main_queue.h"
#include "platform/video_view.h"

namespace tovi::platform {

// Paints `frame` (or nothing) aspect-fit in `bounds` on black, everything at `alpha`.
void paintVideoFrame(cairo_t* cairo, const VideoFrame* frame, const Rect& bounds, double alpha);

class GtkVideoView final : public VideoView {
 public:
  // `view`: a video view made by a GtkViewSystem.
  static std::shared_ptr<GtkVideoView> create(MainQueue& mainQueue, std::shared_ptr<View> view);
  // The view goes back to black.
  ~GtkVideoView() override;

  GtkWidget* widget() const;

 private:
  explicit GtkVideoView(std::shared_ptr<View> view) : VideoView(std::move(view)) {}
};

}  // namespace tovi::platform
