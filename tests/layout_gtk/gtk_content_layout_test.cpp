// The content layout in a real GTK window (the test command runs it under Xvfb with a window
// manager): a layout fixture's program runs against the window, and every widget is allocated where
// the headless run of the same program puts its view. A screenshot of the window is left in the build
// tree as gtk_content_layout.png.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/program_loader.h"
#include "interpreter/interpretation.h"
#include "layout/gtk/gtk_layout_window.h"
#include "library/headless_host.h"
#include "library/native_globals.h"
#include "platform/activity_monitor.h"
#include "platform/glib_main_queue.h"
#include "support/script_fixtures.h"

namespace tovi::layout {
namespace {

using platform::GtkViewSystem;
using platform::View;

bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(1000);
  }
  return true;
}

const char* kindName(platform::ViewKind kind) {
  switch (kind) {
    case platform::ViewKind::box:
      return "box";
    case platform::ViewKind::video:
      return "video";
    case platform::ViewKind::web:
      return "web";
    case platform::ViewKind::scroll:
      return "scroll";
    case platform::ViewKind::text:
      return "text";
  }
  return "view";
}

// The view tree as `--views` writes it, with each widget's allocation in place of its view's frame.
std::vector<std::string> allocatedTree(const View& root) {
  std::vector<std::string> lines;
  struct Step {
    const View* view;
    std::size_t depth;
  };
  std::vector<Step> pending{{&root, 0}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    const platform::Rect place =
        step.depth == 0 ? step.view->frame() : GtkViewSystem::allocationInSuperview(*step.view);
    std::ostringstream line;
    line << std::string(step.depth * 2, ' ') << kindName(step.view->kind()) << ' ' << place.x << ' '
         << place.y << ' ' << place.width << ' ' << place.height;
    lines.push_back(line.str());
    const auto& subviews = step.view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
      pending.push_back({it->get(), step.depth + 1});
  }
  return lines;
}

// The view lines of a fixture's expected output (the log lines come first).
std::vector<std::string> expectedViewLines(const std::string& source) {
  std::vector<std::string> lines;
  bool inTree = false;
  for (const std::string& line : tovi::testing::expectedLines(source)) {
    inTree = inTree || line.starts_with("box ");
    if (inTree) lines.push_back(line);
  }
  return lines;
}

TEST(GtkContentLayoutTest, AFixtureInAGtkWindowIsAllocatedWhereTheHeadlessViewsAre) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display: run under the test command";
  const std::filesystem::path fixture =
      std::filesystem::path(TOVI_SOURCE_DIR) / "tests/layout/data/text_boxes.php";
  const std::string source = tovi::testing::readFile(fixture);

  platform::ActivityMonitor monitor;
  platform::GlibMainQueue mainQueue(nullptr, &monitor);
  GtkViewSystem views;
  GtkWidget* gtkWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(gtkWindow), 800, 600);
  gtk_window_set_resizable(GTK_WINDOW(gtkWindow), FALSE);
  auto window = std::make_unique<GtkLayoutWindow>(gtkWindow, views, mainQueue);
  gtk_widget_show_all(gtkWindow);
  ASSERT_TRUE(runUntil([&] { return window->mainVisual()->frame() == platform::Rect{0, 0, 800, 600}; }));

  std::vector<std::string> lines;
  std::mutex linesMutex;
  values::Ref<interpreter::PHPInterpretation> interpretation = interpreter::PHPInterpretation::create(
      {.monitor = &monitor,
       .workers = 0,
       .mainQueue = &mainQueue,
       .logSink =
           [&](std::string_view line) {
             std::lock_guard lock(linesMutex);
             lines.emplace_back(line);
           },
       .diagnosticSink = [](std::string_view) {},
       .nativeGlobals = library::nativeGlobals(library::HeadlessHost::services())});
  auto program = frontend::loadProgramFiles({fixture}, interpretation->messagesQueue());
  ASSERT_TRUE(program) << program.error();
  std::shared_ptr<frontend::ProgramTree> tree = std::move(*program);
  interpretation->setItemsMain(interpreter::ScriptProgram{{&tree->root}, {tree}, {}});
  window->attach(interpretation, nullptr);
  std::atomic<bool> completed{false};
  interpretation->start([&completed] { completed = true; });
  ASSERT_TRUE(
      runUntil([&] { return completed.load() && monitor.isIdle() && !views.hasPendingAnimations(); }));

  EXPECT_EQ(lines, std::vector<std::string>{"3"});
  const std::vector<std::string> expected = expectedViewLines(source);
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(
      runUntil([&] { return allocatedTree(*window->mainVisual()) == expected; }, std::chrono::seconds(10)));
  EXPECT_EQ(allocatedTree(*window->mainVisual()), expected);

  // The window as a person sees it: the video box black, the captions on the window's background.
  ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(gtkWindow); }));
  runUntil([] { return false; }, std::chrono::seconds(1));  // a few frames to paint
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(gtkWindow), 0, 0, 800, 600);
  ASSERT_NE(shot, nullptr);
  gdk_pixbuf_save(shot, "gtk_content_layout.png", "png", nullptr, nullptr);
  const guchar* videoPixel = gdk_pixbuf_get_pixels(shot) + 200 * gdk_pixbuf_get_rowstride(shot) +
                             600 * gdk_pixbuf_get_n_channels(shot);
  EXPECT_EQ((videoPixel[0] << 16) | (videoPixel[1] << 8) | videoPixel[2], 0) << "the video box is black";
  g_object_unref(shot);

  interpretation->setMainLayoutItem(nullptr);
  interpretation->dispose();
  window.reset();
  gtk_widget_destroy(gtkWindow);
}

}  // namespace
}  // namespace tovi::layout
