#include "platform/gtk/gtk_video_view.h"

#include <algorithm>

namespace tovi::platform {

void paintVideoFrame(cairo_t* cairo, const VideoFrame* frame, const ViewRect& bounds, double alpha) {
  cairo_save(cairo);
  cairo_rectangle(cairo, bounds.x, bounds.y, bounds.width, bounds.height);
  cairo_clip(cairo);
  cairo_push_group(cairo);
  cairo_set_source_rgb(cairo, 0, 0, 0);
  cairo_paint(cairo);
  if (frame != nullptr && frame->buffer && frame->width > 0 && frame->height > 0) {
    // The frame's bytes are B, G, R, unused: cairo's RGB24 on a little-endian machine.
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(frame->pixels()), CAIRO_FORMAT_RGB24, static_cast<int>(frame->width),
        static_cast<int>(frame->height), static_cast<int>(frame->pitch));
    ViewRect fitted = aspectFit(frame->width, frame->height, bounds);
    cairo_translate(cairo, fitted.x, fitted.y);
    cairo_scale(cairo, fitted.width / frame->width, fitted.height / frame->height);
    cairo_set_source_surface(cairo, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cairo, 0, 0, frame->width, frame->height);
    cairo_fill(cairo);
    cairo_surface_destroy(picture);
  }
  cairo_pop_group_to_source(cairo);
  cairo_paint_with_alpha(cairo, std::clamp(alpha, 0.0, 1.0));
  cairo_restore(cairo);
}

std::shared_ptr<GtkVideoView> GtkVideoView::create(MainQueue& mainQueue) {
  std::shared_ptr<GtkVideoView> view(new GtkVideoView());
  std::weak_ptr<GtkVideoView> weakView = view;
  MainQueue* queue = &mainQueue;
  // Runs on the decoder thread: only a post, never a wait for the main thread.
  view->sink_->setRedrawRequest([queue, weakView] {
    queue->post([weakView] {
      if (auto view = weakView.lock()) gtk_widget_queue_draw(view->widget_);
    });
  });
  return view;
}

GtkVideoView::GtkVideoView() : widget_(gtk_drawing_area_new()) {
  g_object_ref_sink(widget_);
  g_signal_connect(widget_, "draw", G_CALLBACK(onDraw), this);
}

GtkVideoView::~GtkVideoView() {
  g_signal_handlers_disconnect_by_data(widget_, this);
  g_object_unref(widget_);
}

gboolean GtkVideoView::onDraw(GtkWidget* widget, cairo_t* cairo, gpointer self) {
  auto* view = static_cast<GtkVideoView*>(self);
  view->sink_->takeNewestForPainting();
  std::optional<VideoFrame> frame = view->sink_->currentPaintedFrame();
  ViewRect bounds{0, 0, static_cast<double>(gtk_widget_get_allocated_width(widget)),
                  static_cast<double>(gtk_widget_get_allocated_height(widget))};
  paintVideoFrame(cairo, frame ? &*frame : nullptr, bounds, view->alpha_);
  return TRUE;
}

void GtkVideoView::setFrame(const ViewRect& frame) {
  frame_ = frame;
  gtk_widget_set_size_request(widget_, static_cast<int>(frame.width), static_cast<int>(frame.height));
  gtk_widget_queue_draw(widget_);
}

void GtkVideoView::setAlpha(double alpha) {
  alpha_ = alpha;
  gtk_widget_queue_draw(widget_);
}

}  // namespace tovi::platform
