#pragma once
// GtkVideoView: the video view of the app, a GTK drawing area painting the newest frame of its sink
// with cairo: aspect-fit on black, at the view's alpha. A published frame asks for one redraw through
// the main queue; the paint takes the newest frame then.
//
//   auto view = GtkVideoView::create(mainQueue);
//   gtk_container_add(GTK_CONTAINER(box), view->widget());
//   player->setVideoSink(view->frameSink());

#include <gtk/gtk.h>

#include <memory>

#include "platform/main_queue.h"
#include "platform/video_view.h"

namespace tovi::platform {

// Paints `frame` (or nothing) aspect-fit in `bounds` on black, everything at `alpha`.
void paintVideoFrame(cairo_t* cairo, const VideoFrame* frame, const ViewRect& bounds, double alpha);

class GtkVideoView final : public VideoView, public std::enable_shared_from_this<GtkVideoView> {
 public:
  static std::shared_ptr<GtkVideoView> create(MainQueue& mainQueue);
  ~GtkVideoView() override;

  GtkWidget* widget() const { return widget_; }

  std::shared_ptr<VideoFrameSink> frameSink() const override { return sink_; }
  void setFrame(const ViewRect& frame) override;
  ViewRect frame() const override { return frame_; }
  void setAlpha(double alpha) override;
  double alpha() const override { return alpha_; }

 private:
  GtkVideoView();
  static gboolean onDraw(GtkWidget* widget, cairo_t* cairo, gpointer self);

  // -- main thread only
  GtkWidget* widget_ = nullptr;
  ViewRect frame_;
  double alpha_ = 1;
  const std::shared_ptr<VideoFrameSink> sink_ = std::make_shared<VideoFrameSink>();
};

}  // namespace tovi::platform
