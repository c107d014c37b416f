#include "platform/gtk/gtk_video_view.h"

#include <algorithm>

#include "platform/gtk/gtk_views.h"

namespace tovi::platform {

void paintVideoFrame(cairo_t* cairo, const VideoFrame* frame, const Rect& bounds, double alpha) {
  cairo_save(cairo);
  cairo_rectangle(cairo, bounds.x, bounds.y, bounds.width, bounds.height);
  cairo_clip(cairo);
  // Opaque (the view's alpha is the widget's opacity) it paints straight onto the target: a group would
  // cost one more surface of the view's size and one more composite per frame.
  const bool translucent = alpha < 1;
  if (translucent) cairo_push_group(cairo);
  cairo_set_source_rgb(cairo, 0, 0, 0);
  cairo_paint(cairo);
  if (frame != nullptr && frame->buffer && frame->width > 0 && frame->height > 0) {
    // The frame's bytes are B, G, R, unused: cairo's RGB24 on a little-endian machine.
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(frame->pixels()), CAIRO_FORMAT_RGB24, static_cast<int>(frame->width),
        static_cast<int>(frame->height), static_cast<int>(frame->pitch));
    Rect fitted = aspectFit(frame->width, frame->height, bounds);
    cairo_translate(cairo, fitted.x, fitted.y);
    cairo_scale(cairo, fitted.width / frame->width, fitted.height / frame->height);
    cairo_set_source_surface(cairo, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_BILINEAR);
    // Scaled up, the edge pixels would otherwise blend with nothing and darken the picture's border.
    cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
    cairo_rectangle(cairo, 0, 0, frame->width, frame->height);
    cairo_fill(cairo);
    cairo_surface_destroy(picture);
  }
  if (translucent) {
    cairo_pop_group_to_source(cairo);
    cairo_paint_with_alpha(cairo, std::clamp(alpha, 0.0, 1.0));
  }
  cairo_restore(cairo);
}

std::shared_ptr<GtkVideoView> GtkVideoView::create(MainQueue& mainQueue, std::shared_ptr<View> view) {
  std::shared_ptr<GtkVideoView> video(new GtkVideoView(std::move(view)));
  // The widget's opacity carries the alpha, so the content is painted opaque. The painter belongs to
  // the tree view and keeps only the sink.
  GtkViewSystem::setContentPainter(
      *video->view(), [sink = video->frameSink()](cairo_t* cairo, int width, int height) {
        sink->takeNewestForPainting();
        std::optional<VideoFrame> frame = sink->currentPaintedFrame();
        paintVideoFrame(cairo, frame ? &*frame : nullptr,
                        {0, 0, static_cast<double>(width), static_cast<double>(height)}, 1);
      });
  std::weak_ptr<View> weakView = video->view();
  MainQueue* queue = &mainQueue;
  // Runs on the decoder thread: only a post, never a wait for the main thread.
  video->frameSink()->setRedrawRequest([queue, weakView] {
    queue->post([weakView] {
      if (auto view = weakView.lock()) gtk_widget_queue_draw(GtkViewSystem::widgetOf(*view));
    });
  });
  return video;
}

GtkVideoView::~GtkVideoView() {
  frameSink()->setRedrawRequest(nullptr);
  GtkViewSystem::setContentPainter(*view(), nullptr);
}

GtkWidget* GtkVideoView::widget() const {
  return GtkViewSystem::widgetOf(*view());
}

}  // namespace tovi::platform
