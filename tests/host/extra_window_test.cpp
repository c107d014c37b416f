// The extra window of a running app: a view shown in a window of its own, resized with the main
// window's layout recalculation, and closed without ending the app or destroying the view.

#include <gtest/gtest.h>

#include <array>

#include "app_fixture.h"
#include "platform/gtk/gtk_views.h"

namespace tovi::host::testing {
namespace {

// Paints the view red and counts its paints.
gboolean paintRed(GtkWidget* /*widget*/, cairo_t* cairo, gpointer paints) {
  ++*static_cast<int*>(paints);
  cairo_set_source_rgb(cairo, 1, 0, 0);
  cairo_paint(cairo);
  return FALSE;
}

std::array<int, 3> pixelAt(GtkWindow* window, int x, int y) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdkWindow) return {-1, -1, -1};
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdkWindow, x, y, 1, 1);
  if (!pixbuf) return {-1, -1, -1};
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  std::array<int, 3> rgb{pixels[0], pixels[1], pixels[2]};
  g_object_unref(pixbuf);
  return rgb;
}

constexpr std::array<int, 3> kRed{255, 0, 0};

TEST(ExtraWindow, ShowsTheViewFollowsResizesAndClosingKeepsTheAppAndTheView) {
  RunningApp running;
  AppDelegate& app = running.app();
  std::shared_ptr<platform::View> view = app.views().makeBox();
  int paints = 0;
  g_signal_connect(platform::GtkViewSystem::widgetOf(*view), "draw", G_CALLBACK(paintRed), &paints);

  const values::Value result = app.addNewWindow(view);
  ASSERT_TRUE(result.isNumber());
  EXPECT_EQ(result.numberValue(), 1);
  EXPECT_TRUE(app.extraWindows().empty()) << "the window is built after the call has returned";

  ASSERT_TRUE(pumpUntil([&] {
    return app.extraWindows().size() == 1 && gtk_widget_get_mapped(GTK_WIDGET(app.extraWindows()[0]));
  }));
  GtkWindow* extra = app.extraWindows()[0];
  EXPECT_STREQ(gtk_window_get_title(extra), "Tovi Dezar Udedez");
  EXPECT_NE(extra, app.window());
  ASSERT_TRUE(pumpUntil([&] { return pixelAt(extra, 175, 175) == kRed; }))
      << "the view fills the new window and draws there";

  // Resizing the extra window runs the main window's layout recalculation; the view follows.
  const int recalculations = app.layoutRecalculations();
  gtk_window_resize(extra, 520, 430);
  ASSERT_TRUE(pumpUntil([&] { return view->frame().width == 520 && view->frame().height == 430; }))
      << view->frame().width << " x " << view->frame().height;
  EXPECT_GT(app.layoutRecalculations(), recalculations);
  EXPECT_TRUE(pumpUntil([&] { return pixelAt(extra, 500, 410) == kRed; }));

  // Closing it as the window manager does: the app runs on, the view leaves the window alive.
  gtk_window_close(extra);
  ASSERT_TRUE(pumpUntil([&] { return app.extraWindows().empty(); }));
  pumpFor(0.3);
  EXPECT_FALSE(running.terminateAsked());
  EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(app.window())));
  EXPECT_EQ(view->superview(), nullptr);
  EXPECT_NE(platform::GtkViewSystem::widgetOf(*view), nullptr);

  // Added to another window, it draws again.
  GtkWindow* other = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(other, 200, 200);
  std::shared_ptr<platform::View> root = app.views().makeBox();
  root->setFrame({0, 0, 200, 200});
  gtk_container_add(GTK_CONTAINER(other), platform::GtkViewSystem::widgetOf(*root));
  view->setFrame({0, 0, 200, 200});
  root->addSubview(view);
  gtk_widget_show_all(GTK_WIDGET(other));
  const int paintsBefore = paints;
  EXPECT_TRUE(pumpUntil([&] { return paints > paintsBefore && pixelAt(other, 100, 100) == kRed; }));
  view->removeFromSuperview();
  gtk_widget_destroy(GTK_WIDGET(other));
}

}  // namespace
}  // namespace tovi::host::testing
