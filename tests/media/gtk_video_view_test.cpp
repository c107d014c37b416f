#include "platform/gtk/gtk_video_view.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/glib_main_queue.h"

namespace tovi::platform {
namespace {

struct Pixel {
  int red;
  int green;
  int blue;
};

Pixel pixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const unsigned char* row =
      cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return {row[x * 4 + 2], row[x * 4 + 1], row[x * 4]};
}

void expectPixel(cairo_surface_t* surface, int x, int y, Pixel expected, const char* what) {
  Pixel got = pixelAt(surface, x, y);
  EXPECT_NEAR(got.red, expected.red, 2) << what;
  EXPECT_NEAR(got.green, expected.green, 2) << what;
  EXPECT_NEAR(got.blue, expected.blue, 2) << what;
}

// A 160x90 red frame published into the view's sink, as a decoder would.
void publishRedFrame(VideoFrameSink& sink) {
  sink.configure(160, 90);
  int slot = 0;
  std::uint8_t* pixels = sink.acquireForDecoding(slot);
  for (int i = 0; i < 160 * 90; ++i) {
    const std::uint8_t bgrx[4] = {0, 0, 255, 0};
    std::memcpy(pixels + i * 4, bgrx, 4);
  }
  sink.publish(slot);
}

// The view in a window under the test display, drawn into an image over white.
TEST(GtkVideoView, PaintsTheFrameLetterboxedOnBlackAtItsAlpha) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display (the test command starts Xvfb)";
  GlibMainQueue mainQueue(g_main_context_default());
  auto view = GtkVideoView::create(mainQueue);
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window), view->widget());
  view->setFrame({0, 0, 200, 200});
  gtk_widget_show_all(window);
  publishRedFrame(*view->frameSink());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }

  struct Case {
    double alpha;
    Pixel picture;  // the middle of the view
    Pixel bar;      // above the picture: 200x200 holds 160x90 as 200x112.5, bars of 43.75 above and below
  };
  const Case cases[] = {{1.0, {255, 0, 0}, {0, 0, 0}}, {0.5, {255, 128, 128}, {128, 128, 128}}};
  for (const Case& c : cases) {
    view->setAlpha(c.alpha);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 200);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    gtk_widget_draw(view->widget(), cairo);
    cairo_destroy(cairo);
    SCOPED_TRACE(c.alpha);
    expectPixel(surface, 100, 100, c.picture, "picture");
    expectPixel(surface, 100, 20, c.bar, "bar above");
    expectPixel(surface, 100, 180, c.bar, "bar below");
    expectPixel(surface, 2, 100, c.picture, "the picture spans the width");
    cairo_surface_destroy(surface);
  }
  EXPECT_EQ(view->frameSink()->unpaintedFrames(), 0u);
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace tovi::platform
