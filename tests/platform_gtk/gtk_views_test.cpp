// GTK views on a real display (the test command starts Xvfb with a window manager): widgets are
// allocated at their views' frames, also after an animation, and the window shows what the boxes
// say. A screenshot of the window is left in the build tree as gtk_layout_window.png.

#include "platform/gtk/gtk_views.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "layout/layout_box.h"

namespace tovi::platform {
// gtest finds PrintTo through argument-dependent lookup, so it has to sit in Rect's namespace;
// failing Rect comparisons then print as (x, y, width, height).
inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}  // namespace tovi::platform

namespace tovi::layout {
namespace {

using platform::GtkViewSystem;
using platform::View;

// Runs the GLib main context until `done` holds; false when `limit` passed first.
bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  // done is checked before the deadline, so a condition that holds just as time runs out still
  // counts. Each pass handles pending work without blocking and sleeps 1 ms when there is none.
  // With a condition that never holds, the call is a pause that keeps GTK working for the whole
  // limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(1000);
  }
  return true;
}

// GTK allocations are whole pixels, so frames are rounded before they are compared; a negative
// width or height counts as 0, so a width of −3.2 becomes 0.
Rect rounded(Rect r) {
  return {std::round(r.x), std::round(r.y), std::round(std::max(0.0, r.width)),
          std::round(std::max(0.0, r.height))};
}

class GtkLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display: run under the test command";
  }

  void SetUp() override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    // The size is fixed, so the window allocates exactly 800 × 600; the resize test turns this
    // off.
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    container_ = views_.makeBox();
    gtk_container_add(GTK_CONTAINER(window_), GtkViewSystem::widgetOf(*container_));
    context_ = std::make_shared<LayoutContext>(views_);
    root_ = std::make_shared<RootLayoutBox>(context_, container_);
  }

  void TearDown() override {
    // The layout tree goes first, letting go of its views before gtk_widget_destroy takes down the
    // widgets under the window.
    root_.reset();
    gtk_widget_destroy(window_);
  }

  std::shared_ptr<LayoutBox> add(LayoutBox& parent, const std::string& definition, bool video = false) {
    // Parses the JSON definition into the new box and appends the box to parent; the returned
    // pointer lets a test reach the box's views after layout.
    auto box = std::make_shared<LayoutBox>(context_);
    box->isVideoView = video;
    box->setBox(PlainData::parse(definition));
    parent.addChildren({box});
    return box;
  }

  void showAndLayOut() {
    gtk_widget_show_all(window_);
    // The container's frame reaches 800 × 600 only once GTK has allocated the shown window. Only
    // then are the root's views made and laid out, so layout starts from the real size.
    ASSERT_TRUE(
        runUntil([this] { return container_->frame().width == 800 && container_->frame().height == 600; }));
    container_->addSubview(root_->make());
    root_->recalculateLayout();
  }

  // Every view of the tree where its widget lies.
  std::string misplaced() {
    std::string out;
    // Walks the layout tree depth-first with an explicit stack and compares each view a box has
    // with its widget's allocation. An empty result means every view matches; otherwise there is
    // one line per mismatch for the failure message.
    std::vector<LayoutBox*> pending{root_.get()};
    while (!pending.empty()) {
      LayoutBox* box = pending.back();
      pending.pop_back();
      for (const auto& child : box->children) pending.push_back(child.get());
      for (const auto& view : {box->mainView, box->scrollView, box->textField}) {
        if (!view) continue;
        const Rect allocation = GtkViewSystem::allocationInSuperview(*view);
        Rect expected = rounded(view->frame());
        // GTK gives every widget at least one pixel each way.
        expected.width = std::max(1.0, expected.width);
        expected.height = std::max(1.0, expected.height);
        if (view == box->mainView && box->scrollView) {
          // The document fills at least the scroll view's visible part.
          expected.height = std::max(expected.height, allocation.height);
        }
        if (allocation != expected) {
          std::ostringstream line;
          line << "view kind " << static_cast<int>(view->kind()) << " at (" << allocation.x << ", "
               << allocation.y << ", " << allocation.width << ", " << allocation.height << ") instead of ("
               << expected.x << ", " << expected.y << ", " << expected.width << ", " << expected.height
               << ")\n";
          out += line.str();
        }
      }
    }
    return out;
  }

  // Members are destroyed in reverse order, so root_, context_ and container_ go before the view
  // system that made them.
  GtkViewSystem views_;
  GtkWidget* window_ = nullptr;
  std::shared_ptr<View> container_;
  std::shared_ptr<LayoutContext> context_;
  std::shared_ptr<RootLayoutBox> root_;
};

TEST_F(GtkLayoutTest, AllocationsFollowFramesAlsoAfterAnAnimation) {
  auto row = add(*root_, R"({"set_height":150,"width_type":1,"set_width":100,"orientation":1})");
  auto left = add(*row, R"({"set_width":200,"height_type":1,"set_height":100})", true);
  add(*row, R"({"set_width":300,"height_type":1,"set_height":100})", true);
  add(*row, R"({"set_width":100,"height_type":1,"set_height":100,"horizontal_alignment":2})", true);
  // rectangle_type 1 makes an edge a percentage of the container and 0 makes it a point value.
  // Left and right are 25% of 800 = 200, top is 200 and bottom is 150, which gives the frame (200,
  // 200, 400, 250) checked below.
  auto rectangle = add(*root_, R"({"set_rectangle":[25,200,25,150],"rectangle_type":[1,0,1,0]})", true);
  // Left 0, top 450, right 600 and bottom 0 give a 200 × 150 scroll view; its three 100-point
  // children make a document 300 high.
  auto scroll = add(*root_, R"({"set_rectangle":[0,450,600,0],"overflow":1})");
  for (int i = 0; i < 3; ++i) add(*scroll, R"({"set_height":100,"width_type":1,"set_width":100})", i == 1);
  auto text = add(*root_, R"({"set_rectangle":[600,450,0,0],
      "string_content":"Words of a caption long enough to wrap over several lines of this box, and then some more words so that the last line shown is cut short"})");
  showAndLayOut();
  EXPECT_EQ(rectangle->mainView->frame(), (Rect{200, 200, 400, 250}));
  // Allocations follow frames only after a later GTK size pass, so the check is repeated while the
  // loop runs.
  EXPECT_TRUE(runUntil([this] { return misplaced().empty(); })) << misplaced();
  EXPECT_EQ(scroll->scrollView->frame(), (Rect{0, 450, 200, 150}));
  EXPECT_EQ(scroll->mainView->frame(), (Rect{0, 0, 200, 300}));

  // The window as a person sees it: video boxes are black, the rest shows the window's background.
  ASSERT_TRUE(runUntil([this] { return gtk_widget_get_mapped(window_); }));
  GdkWindow* gdkWindow = gtk_widget_get_window(window_);
  // A few frames to paint: until the background shows beside the rectangle (a busy machine may take
  // longer than the usual second).
  runUntil([] { return false; }, std::chrono::seconds(1));
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, 800, 600);
  ASSERT_NE(shot, nullptr);
  // Retries up to ten times, a second apart, until the pixel at (700, 300), right of the
  // rectangle's x range 200 to 600, is no longer black.
  for (int tries = 0; tries < 10; ++tries) {
    const guchar* beside = gdk_pixbuf_get_pixels(shot) + 300 * gdk_pixbuf_get_rowstride(shot) +
                           700 * gdk_pixbuf_get_n_channels(shot);
    if ((beside[0] | beside[1] | beside[2]) != 0) break;
    g_object_unref(shot);
    runUntil([] { return false; }, std::chrono::seconds(1));
    shot = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, 800, 600);
    ASSERT_NE(shot, nullptr);
  }
  gdk_pixbuf_save(shot, "gtk_layout_window.png", "png", nullptr, nullptr);
  // Packs red, green and blue as 0xRRGGBB, stepping by the row stride and the channel count.
  auto pixel = [shot](int x, int y) {
    const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                      x * gdk_pixbuf_get_n_channels(shot);
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  EXPECT_EQ(pixel(400, 300), 0x000000);  // inside the rectangle video
  EXPECT_EQ(pixel(100, 75), 0x000000);   // inside the row's first video
  EXPECT_NE(pixel(500, 75), 0x000000);   // between the row's second and third videos
  EXPECT_NE(pixel(700, 300), 0x000000);  // beside the rectangle
  g_object_unref(shot);

  // Animated to new frames: every widget ends where its view ends.
  bool done = false;
  rectangle->setBox(PlainData::parse(R"({"set_rectangle":[10,10,10,10],"rectangle_type":[1,1,1,1]})"));
  row->setBox(PlainData::parse(R"({"set_height":100,"width_type":1,"set_width":100,"orientation":1})"));
  // Animated over 0.3 s with kFillTiming's control points; the rectangle counts as animated until
  // the completion sets done.
  root_->recalculateLayout(true, 0.3, kFillTiming.a, kFillTiming.b, kFillTiming.c, kFillTiming.d,
                           {[&done] { done = true; }}, {rectangle});
  EXPECT_TRUE(rectangle->isAnimated);
  ASSERT_TRUE(runUntil([&done] { return done; }));
  EXPECT_FALSE(rectangle->isAnimated);
  // All four edges are at 10%: 80 of 800 and 60 of 600, which leaves 640 × 480.
  EXPECT_EQ(rectangle->mainView->frame(), (Rect{80, 60, 640, 480}));
  EXPECT_TRUE(runUntil([this] { return misplaced().empty(); })) << misplaced();
  EXPECT_GT(views_.tickStatistics().ticks, 0u);

  // Alpha, hiding and order reach the widgets.
  left->fade_out();
  // fade_out runs as an animation, so the opacity reads 0 only once no animation is pending.
  ASSERT_TRUE(runUntil([this] { return !views_.hasPendingAnimations(); }));
  EXPECT_EQ(gtk_widget_get_opacity(GtkViewSystem::widgetOf(*left->mainView)), 0);
  text->mainView->setHidden(true);
  EXPECT_FALSE(gtk_widget_get_child_visible(GtkViewSystem::widgetOf(*text->mainView)));
  GtkLabel* label = GTK_LABEL(GtkViewSystem::widgetOf(*text->textField));
  EXPECT_STREQ(gtk_label_get_text(label), text->stringContent->c_str());
  EXPECT_FALSE(pango_layout_is_ellipsized(gtk_label_get_layout(label)));  // 150 px hold every line

  // Too little height: the lines that fit show, the last of them cut short.
  text->mainView->setHidden(false);
  // A bottom edge of 110 leaves 600 − 450 − 110 = 40 points of height instead of 150.
  text->setBox(PlainData::parse(R"({"set_rectangle":[600,450,0,110]})"));
  text->recalculateLayout();
  ASSERT_TRUE(runUntil([this] { return misplaced().empty(); })) << misplaced();
  runUntil([] { return false; }, std::chrono::seconds(1));
  EXPECT_TRUE(pango_layout_is_ellipsized(gtk_label_get_layout(label)));
  EXPECT_GE(gtk_label_get_lines(label), 1);
  GdkPixbuf* cut = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, 800, 600);
  ASSERT_NE(cut, nullptr);
  gdk_pixbuf_save(cut, "gtk_layout_window_after.png", "png", nullptr, nullptr);
  g_object_unref(cut);
}

TEST_F(GtkLayoutTest, AWindowResizeReachesSubviewsThroughTheirMasks) {
  gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
  container_->setFrame({0, 0, 800, 600});  // the size the window will give it
  auto stretch = views_.makeVideo();
  stretch->setFrame({100, 100, 600, 400});
  stretch->setAutoresizingMask(platform::kFlexibleWidth | platform::kFlexibleHeight);
  auto corner = views_.makeVideo();
  corner->setFrame({700, 500, 100, 100});
  corner->setAutoresizingMask(platform::kFlexibleLeft | platform::kFlexibleTop);
  container_->addSubview(stretch);
  container_->addSubview(corner);
  gtk_widget_show_all(window_);
  ASSERT_TRUE(
      runUntil([this] { return container_->frame().width == 800 && gtk_widget_get_mapped(window_); }));
  // The window grows by 200 × 100. stretch's flexible width and height take all of it, 600 → 800
  // and 400 → 500, and corner's flexible left and top margins move it from (700, 500) to (900,
  // 600).
  gtk_window_resize(GTK_WINDOW(window_), 1000, 700);
  ASSERT_TRUE(
      runUntil([this] { return container_->frame().width == 1000 && container_->frame().height == 700; }));
  EXPECT_EQ(stretch->frame(), (Rect{100, 100, 800, 500}));
  EXPECT_EQ(corner->frame(), (Rect{900, 600, 100, 100}));
  // Frames change at once; the widgets' allocations catch up over later GTK passes.
  EXPECT_TRUE(runUntil([&] {
    return GtkViewSystem::allocationInSuperview(*stretch) == stretch->frame() &&
           GtkViewSystem::allocationInSuperview(*corner) == corner->frame();
  }));
}

TEST_F(GtkLayoutTest, AnUnmappedWindowStillCompletes) {
  auto box = add(*root_, R"({"set_width":100,"set_height":100})");
  container_->addSubview(root_->make());
  int completions = 0;
  box->setBox(PlainData::parse(R"({"set_width":300,"set_height":100})"));
  // One animated change of 0.05 s and one of 0 s. Neither completion runs inside
  // recalculateLayout, and both arrive from pumping the main context alone, with the window never
  // shown.
  box->recalculateLayout(true, 0.05, 0, 0, 1, 1, {[&completions] { ++completions; }}, {});
  box->recalculateLayout(true, 0, 0, 0, 1, 1, {[&completions] { ++completions; }}, {});
  EXPECT_EQ(completions, 0);
  ASSERT_TRUE(runUntil([&completions] { return completions == 2; }));
  EXPECT_EQ(box->mainView->frame().width, 300);
  EXPECT_FALSE(gtk_widget_get_mapped(window_));
}

}  // namespace
}  // namespace tovi::layout
