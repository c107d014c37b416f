// Video views of the GTK view system in a window that the window manager maps on the test display: what
// the window shows is read back from the X server. The last screenshot is left in the build tree as
// gtk_video_view_window.png.

#include "platform/gtk/gtk_video_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "platform/glib_main_queue.h"
#include "platform/gtk/gtk_views.h"

namespace tovi::platform {
namespace {

struct Pixel {
  int red;
  int green;
  int blue;
};

// Runs the GLib main context until `done` holds; false when `limit` passed first.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(1000);
  }
  return true;
}

// A frame of one colour published into the sink, as a decoder would.
void publishFrame(VideoFrameSink& sink, unsigned width, unsigned height, Pixel colour) {
  sink.configure(width, height);
  int slot = 0;
  std::uint8_t* pixels = sink.acquireForDecoding(slot);
  const std::uint8_t bgrx[4] = {static_cast<std::uint8_t>(colour.blue),
                                static_cast<std::uint8_t>(colour.green),
                                static_cast<std::uint8_t>(colour.red), 0};
  for (unsigned i = 0; i < width * height; ++i) std::memcpy(pixels + std::size_t{i} * 4, bgrx, 4);
  sink.publish(slot);
}

class MappedWindow {
 public:
  MappedWindow(int width, int height) : width_(width), height_(height) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    // Other tests' windows may open on the same display (1280x1024) meanwhile: this one keeps to the
    // bottom right corner, out of their way and they out of its.
    gtk_window_move(GTK_WINDOW(window_), 1280 - width - 20, 1024 - height - 40);
    root_ = views_.makeBox();
    gtk_container_add(GTK_CONTAINER(window_), GtkViewSystem::widgetOf(*root_));
  }
  ~MappedWindow() {
    root_.reset();
    gtk_widget_destroy(window_);
  }

  GtkViewSystem& views() { return views_; }
  View& root() { return *root_; }

  bool show() {
    gtk_widget_show_all(window_);
    return runUntil(
        [this] {
          return gtk_widget_get_mapped(window_) && root_->frame().width == width_ &&
                 root_->frame().height == height_;
        },
        std::chrono::seconds(20));
  }

  // What the window shows once the changes made so far are painted.
  GdkPixbuf* screenshot() {
    runUntil([] { return false; }, std::chrono::milliseconds(300));
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(window_), 0, 0, width_, height_);
    if (shot != nullptr) gdk_pixbuf_save(shot, "gtk_video_view_window.png", "png", nullptr, nullptr);
    return shot;
  }

 private:
  int width_;
  int height_;
  GtkViewSystem views_;
  GtkWidget* window_ = nullptr;
  std::shared_ptr<View> root_;
};

Pixel pixelAt(GdkPixbuf* shot, int x, int y) {
  const guchar* p =
      gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) + x * gdk_pixbuf_get_n_channels(shot);
  return {p[0], p[1], p[2]};
}

// Three video views in one window, back to front: a white one filling it (the backdrop), a red 160x90
// picture in a 200x200 view at (100, 50) (letterboxed: the picture covers y 94..206, black bars above
// and below), and a blue one at (250, 100) overlapping the red view's right edge.
TEST(GtkVideoView, PaintsInAMappedWindowAmongItsSiblings) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display (the test command starts Xvfb and openbox)";
  GlibMainQueue mainQueue(g_main_context_default());
  MappedWindow window(400, 300);
  auto backdrop = GtkVideoView::create(mainQueue, window.views().makeVideo());
  auto red = GtkVideoView::create(mainQueue, window.views().makeVideo());
  auto blue = GtkVideoView::create(mainQueue, window.views().makeVideo());
  backdrop->setFrame({0, 0, 400, 300});
  red->setFrame({100, 50, 200, 200});
  blue->setFrame({250, 100, 100, 100});
  for (const auto& video : {backdrop, red, blue}) window.root().addSubview(video->view());
  ASSERT_TRUE(window.show());
  publishFrame(*backdrop->frameSink(), 4, 3, {255, 255, 255});
  publishFrame(*red->frameSink(), 160, 90, {255, 0, 0});
  publishFrame(*blue->frameSink(), 10, 10, {0, 0, 255});

  struct Point {
    int x;
    int y;
    Pixel expected;
    const char* what;
  };
  struct Step {
    const char* change;
    std::function<void()> apply;
    std::vector<Point> points;
  };
  const Step steps[] = {
      {"as placed",
       [] {},
       {{200, 150, {255, 0, 0}, "the picture"},
        {102, 150, {255, 0, 0}, "the picture spans the width"},
        {200, 60, {0, 0, 0}, "the bar above"},
        {200, 240, {0, 0, 0}, "the bar below"},
        {50, 150, {255, 255, 255}, "the backdrop beside the view"},
        {2, 150, {255, 255, 255}, "the backdrop's edge, scaled up from 4x3"},
        {275, 150, {0, 0, 255}, "the blue view in front"}}},
      {"red at alpha 0.5",
       [&] { red->setAlpha(0.5); },
       {{200, 150, {255, 128, 128}, "the picture over white"},
        {200, 60, {128, 128, 128}, "the bar over white"},
        {275, 150, {0, 0, 255}, "the blue view still in front"}}},
      {"red in front of blue",
       [&] {
         window.root().setSubviewOrder({backdrop->view().get(), blue->view().get(), red->view().get()});
       },
       {{275, 150, {128, 0, 128}, "the picture at 0.5 over blue"},
        {325, 150, {0, 0, 255}, "blue outside the red view"},
        {200, 150, {255, 128, 128}, "the picture over white"}}},
      {"red moved left, opaque",
       [&] {
         red->setFrame({20, 50, 200, 200});
         red->setAlpha(1);
       },
       {{40, 150, {255, 0, 0}, "the picture at its new place"},
        {275, 150, {0, 0, 255}, "blue no longer covered"},
        {230, 150, {255, 255, 255}, "the backdrop where the view was"}}},
      {"red hidden",
       [&] { red->view()->setHidden(true); },
       {{40, 150, {255, 255, 255}, "the backdrop"}, {275, 150, {0, 0, 255}, "blue"}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply();
    GdkPixbuf* shot = window.screenshot();
    ASSERT_NE(shot, nullptr);
    for (const Point& point : step.points) {
      Pixel got = pixelAt(shot, point.x, point.y);
      EXPECT_NEAR(got.red, point.expected.red, 3) << point.what;
      EXPECT_NEAR(got.green, point.expected.green, 3) << point.what;
      EXPECT_NEAR(got.blue, point.expected.blue, 3) << point.what;
    }
    g_object_unref(shot);
  }
  EXPECT_EQ(red->frameSink()->unpaintedFrames(), 0u);

  // A new frame reaches the window through the coalesced redraw alone.
  red->view()->setHidden(false);
  publishFrame(*red->frameSink(), 160, 90, {0, 255, 0});
  GdkPixbuf* shot = window.screenshot();
  ASSERT_NE(shot, nullptr);
  Pixel got = pixelAt(shot, 40, 150);
  EXPECT_NEAR(got.green, 255, 3);
  EXPECT_NEAR(got.red, 0, 3);
  g_object_unref(shot);

  // Without its video view object the tree view stays and shows black.
  red.reset();
  shot = window.screenshot();
  ASSERT_NE(shot, nullptr);
  got = pixelAt(shot, 40, 150);
  EXPECT_NEAR(got.red + got.green + got.blue, 0, 6);
  g_object_unref(shot);
}

}  // namespace
}  // namespace tovi::platform
