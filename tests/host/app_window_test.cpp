// The application window in a running app: restart, full screen, the control tick, the termination
// check and a view behind the transparent page.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app_fixture.h"
#include "host/main_web_view.h"

namespace tovi::host::testing {
namespace {

// Returns the raw status from std::system, which is 0 only when the shell command succeeded.
int run(const std::string& command) {
  return std::system(command.c_str());
}

// The colour at a point of the window, as the X server has it.
std::array<int, 3> pixelAt(AppDelegate& app, int x, int y) {
  // The pixbuf is a one-pixel copy that this function owns and unrefs. Its first three bytes are
  // red, green and blue. A failed read gives {-1,-1,-1}, which matches no real colour.
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(app.window()));
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, x, y, 1, 1);
  if (!pixbuf) return {-1, -1, -1};
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  std::array<int, 3> rgb{pixels[0], pixels[1], pixels[2]};
  g_object_unref(pixbuf);
  return rgb;
}

TEST(AppWindow, ReloadRunsTheNewScriptsInTheSameWindowAndWebView) {
  // The port is fixed before launch so that the program loaded by the reload can bind the same
  // port again.
  const int port = freePort();
  RunningApp running({.version = 1, .port = port});
  ASSERT_TRUE(running.waitForLine("ws 1"));
  GtkWindow* window = running.app().window();
  WebKitWebView* webView = running.app().mainWeb().webView();
  // The interpretation that runs now; the reload is seen to have taken effect once the app holds a
  // different one.
  const auto first = running.app().mainInterpretation();

  // The new version works a while before it finishes, so that posts meanwhile meet the held bridge.
  writeAppScript(running.resources(), {.version = 2, .work = 100000, .port = port});
  running.post({{"kind", "reload"}});
  // The log posts wait until the new interpretation is installed, so they arrive while its main
  // script is still doing its 100000 units of work.
  ASSERT_TRUE(pumpUntil([&] { return running.app().mainInterpretation() != first; }));
  for (int i = 0; i < 5; ++i) running.post({{"kind", "log"}, {"text", "between " + std::to_string(i)}});
  // The second argument is how many times the line must have appeared; the third is the timeout in
  // seconds.
  ASSERT_TRUE(running.waitForLine("version 2 done", 1, 60));
  // Two "page ready" lines mean the page has loaded once more after the reload.
  ASSERT_TRUE(running.waitForLine("page ready", 2));
  EXPECT_TRUE(running.waitForLine("ws 1", 2)) << "the new program's server binds the port again";

  const int done = running.lineIndex("version 2 done");
  int secondLoad = -1;
  const auto lines = running.lines();
  // loads counts the "load page " lines, and secondLoad is set only when that count reaches 2; it
  // stays -1 if there is no second load, which then fails the check below.
  for (int i = 0, loads = 0; i < static_cast<int>(lines.size()); ++i) {
    if (lines[i].starts_with("load page ") && ++loads == 2) secondLoad = i;
  }
  EXPECT_GT(secondLoad, done) << "the page is loaded again only after the new main script finished";
  EXPECT_TRUE(running.hasLine("restart app"));
  // None of the posts made while the bridge was held may come back as page lines.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(running.hasLine("page between " + std::to_string(i)));
  // The reload reuses the same window and web view objects and only loads the page a second time.
  EXPECT_EQ(running.app().window(), window);
  EXPECT_EQ(running.app().mainWeb().webView(), webView);
  EXPECT_EQ(running.app().pageLoads(), 2);
}

TEST(AppWindow, TwoReloadsInARowKeepOneTick) {
  RunningApp running({.version = 1});
  writeAppScript(running.resources(), {.version = 2, .work = 20000});
  // Both reloads are posted within one page evaluation, so the second one replaces a run that has
  // not finished yet.
  running.evaluate("post({kind: 'reload'}); post({kind: 'reload'}); 'posted'");
  ASSERT_TRUE(running.waitForLine("restart app", 2));
  ASSERT_TRUE(running.waitForLine("version 2 done", 2, 60));
  ASSERT_TRUE(running.waitForLine("page ready", 2));
  // Half a second of settling first, so that ticks from the reload itself are not counted.
  pumpFor(0.5);
  const int before = running.app().tickCount();
  pumpFor(2.0);
  const int ticks = running.app().tickCount() - before;
  // At two ticks a second, 2 seconds give about 4 ticks; 3 to 5 allows one tick of jitter either
  // way. A second tick timer left over from the double reload would give about 8.
  EXPECT_GE(ticks, 3);
  EXPECT_LE(ticks, 5) << "two ticks a second, not four";
  EXPECT_EQ(running.app().pageLoads(), 2) << "the replaced run's completion loads nothing";
}

TEST(AppWindow, AReloadWhoseScriptsDoNotParseKeepsTheRunningProgram) {
  RunningApp running({.version = 1});
  const auto first = running.app().mainInterpretation();
  std::ofstream(running.resources() / "tv.php") << "$broken = ;\n";
  running.post({{"kind", "reload"}});
  ASSERT_TRUE(running.waitForLine("restart app: the scripts do not parse; the running program stays"));
  const auto lines = running.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("tv.php:1:") != std::string::npos;
  }));
  // The failed reload leaves the running interpretation in place.
  EXPECT_EQ(running.app().mainInterpretation(), first);
  // An echo that still gets a reply shows that the old program keeps serving page messages.
  running.post({{"kind", "echo"}, {"value", {{"still", "here"}}}});
  EXPECT_TRUE(pumpUntil([&] { return !running.seenOf("reply").empty(); }));
  const int before = running.app().tickCount();
  // 1.2 seconds covers more than two half-second tick periods, so a resumed tick is sure to have
  // counted.
  pumpFor(1.2);
  EXPECT_GT(running.app().tickCount(), before) << "the tick runs again";
}

// The resident memory of this process (the UI side; the page lives in the web process).
long residentBytes() {
  // The first two fields of /proc/self/statm are the total program size and the resident set size,
  // both in pages; the resident count times the page size gives bytes.
  long pages = 0;
  long resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(AppWindow, ReloadsDisposeTheDroppedProgramsAndKeepMemoryFlat) {
  RunningApp running({.version = 1});
  int loads = 1;
  // Every reload adds one page load, so loads is the number of "page ready" lines this reload has
  // to reach.
  auto reload = [&] {
    running.post({{"kind", "reload"}});
    ++loads;
    return running.waitForLine("page ready", loads, 60);
  };
  const auto first = running.app().mainInterpretation();
  ASSERT_TRUE(reload());
  // A global context that has become null shows that the replaced program was disposed, not just
  // dropped from use.
  EXPECT_TRUE(pumpUntil([&] { return first->globalContext() == nullptr; }, 5))
      << "the replaced program is disposed once its queue is idle";
  // One more round warms what every load fills once (caches of the web view and the allocator).
  ASSERT_TRUE(reload());
  pumpFor(0.5);
  // Measured after the warm-up reload, so only growth across the 20 reloads counts.
  const long before = residentBytes();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(reload()) << "reload " << i;
  pumpFor(0.5);
  const long after = residentBytes();
  // A 10% allowance: 200000 KiB before would allow up to 220000 KiB after.
  EXPECT_LE(static_cast<double>(after), static_cast<double>(before) * 1.10)
      << "resident " << before / 1024 << " KiB before 20 reloads, " << after / 1024 << " KiB after";
  // Printed whether or not the test passes, so the numbers show up in every run's log.
  std::printf("20 reloads: resident %ld KiB before, %ld KiB after\n", before / 1024, after / 1024);
}

TEST(AppWindow, EnterFullscreenTogglesAndTellsThePage) {
  RunningApp running;
  running.post({{"kind", "fullscreen"}});
  ASSERT_TRUE(pumpUntil([&] { return !running.seenOf("fullscreen").empty(); }));
  EXPECT_TRUE(running.app().isFullScreen());
  running.post({{"kind", "fullscreen"}});
  ASSERT_TRUE(pumpUntil([&] { return !running.seenOf("exit_fullscreen").empty(); }));
  EXPECT_FALSE(running.app().isFullScreen());
  // The page's whole record is scanned in order, so both events are present and "fullscreen" comes
  // before "exit_fullscreen".
  const Json seen = running.seen();
  std::vector<std::string> order;
  for (const Json& entry : seen) {
    if (entry[0] == "fullscreen" || entry[0] == "exit_fullscreen") order.push_back(entry[0]);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"fullscreen", "exit_fullscreen"}));
}

TEST(AppWindow, PointerMotionShowsTheControlsAndIdleHidesThemAndTheCursorInFullScreen) {
  RunningApp running;
  // The test waits for the window to become active, because an active window hides its controls
  // without the flag checked below.
  ASSERT_TRUE(pumpUntil([&] { return gtk_window_is_active(running.app().window()); }, 10))
      << "the window manager makes the window active";
  // Clears the page's record so that only events caused by the motion below are seen.
  running.evaluate("seen = []; 'cleared'");
  ASSERT_EQ(run("xdotool mousemove --window " + windowId(running.app()) + " 200 300 mousemove_relative 5 5"),
            0);
  ASSERT_TRUE(pumpUntil([&] { return !running.seenOf("display_controls").empty(); }, 5));
  running.evaluate("seen = []; 'cleared'");
  // 2.2 seconds without motion is long enough for the controls to be hidden.
  pumpFor(2.2);
  const std::vector<Json> hidden = running.seenOf("hide_controls");
  ASSERT_FALSE(hidden.empty());
  EXPECT_EQ(hidden.back()[1], nullptr) << "an active window hides them without the flag";
  EXPECT_FALSE(running.app().cursorHidden()) << "the cursor hides only in full screen";

  running.post({{"kind", "fullscreen"}});
  ASSERT_TRUE(pumpUntil([&] { return running.app().isFullScreen(); }));
  // In full screen, the idle time hides the cursor as well, within 4 seconds.
  EXPECT_TRUE(pumpUntil([&] { return running.app().cursorHidden(); }, 4));
  ASSERT_EQ(run("xdotool mousemove_relative 3 3"), 0);
  EXPECT_TRUE(pumpUntil([&] { return !running.app().cursorHidden(); }, 4)) << "motion brings the cursor back";
}

TEST(AppWindow, PointerMotionOutsideOurWindowsAlsoShowsTheControls) {
  RunningApp running;
  GtkWindow* window = running.app().window();
  // The pointer is parked at 1250,1000 before the window shrinks to 400x400 at the origin, so it
  // ends up outside the window.
  ASSERT_EQ(run("xdotool mousemove 1250 1000"), 0);
  gtk_window_resize(window, 400, 400);
  gtk_window_move(window, 0, 0);
  ASSERT_TRUE(pumpUntil([&] { return gtk_window_is_active(window); }, 10))
      << "the window manager makes the window active";
  pumpFor(2.2);  // idle: the controls are hidden
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(window)), &frame);
  // The pointer's place after the relative move below: 1250-100 by 1000-100 gives 1150,900, which
  // must still be outside the window frame.
  const GdkRectangle pointer{1150, 900, 1, 1};
  ASSERT_FALSE(gdk_rectangle_intersect(&frame, &pointer, nullptr)) << "the pointer stays outside the window";
  running.evaluate("seen = []; 'cleared'");
  // Relative motion goes through XTest as a device's motion would; an absolute move only warps.
  ASSERT_EQ(run("xdotool mousemove_relative -- -100 -100"), 0);
  EXPECT_TRUE(pumpUntil([&] { return !running.seenOf("display_controls").empty(); }, 5));
}

TEST(AppWindow, ClosingWhileIndexingKeepsTheWindowAndWarnsThePage) {
  RunningApp running({.indexing = "1"});
  ASSERT_EQ(run("wmctrl -i -c " + windowId(running.app())), 0);
  // The warning arrives in either page call form: as an argument, or as an encoded map.
  ASSERT_TRUE(running.waitForLine("page quit_warning [\"arguments\",1]") ||
              running.waitForLine("page quit_warning [\"encoded\",{\"data\":1}]"));
  // The close request is refused while indexing: no termination is asked for and the window stays
  // visible.
  EXPECT_FALSE(running.terminateAsked());
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(running.app().window())));

  running.post({{"kind", "quit"}});
  ASSERT_TRUE(running.waitForLine("received quit"));
  // The second warning answers the quit posted from the page.
  EXPECT_TRUE(pumpUntil([&] { return running.seenOf("quit_warning").size() >= 2; }))
      << "quit_application is refused the same way";
  EXPECT_FALSE(running.terminateAsked());

  running.post({{"kind", "indexing"}, {"value", 0}});
  ASSERT_TRUE(running.waitForLine("received indexing"));
  // The pause lets the change in indexing take effect before the window is closed again.
  pumpFor(0.2);
  ASSERT_EQ(run("wmctrl -i -c " + windowId(running.app())), 0);
  // With indexing off, the same close request now asks the app to terminate.
  EXPECT_TRUE(pumpUntil([&] { return running.terminateAsked(); }, 5));
}

TEST(AppWindow, AViewBehindThePageShowsThroughIt) {
  RunningApp running;
  pumpFor(0.5);
  // The colour of the page before any view is placed behind it.
  const std::array<int, 3> themed = pixelAt(running.app(), 500, 400);
  auto video = running.app().views().makeVideo();  // paints black
  platform::View& root = running.app().mainContentView();
  video->setFrame({0, 0, root.frame().width, root.frame().height});
  root.addSubview(video);
  // The video view goes first in the order, and the other subviews follow in their current order;
  // the check below expects the first view to be drawn behind the page.
  std::vector<platform::View*> order{video.get()};
  for (const auto& view : root.subviews()) {
    if (view != video) order.push_back(view.get());
  }
  root.setSubviewOrder(order);
  pumpFor(0.8);
  const std::array<int, 3> behind = pixelAt(running.app(), 500, 400);
  // Channel sums out of 765: above 300 counts as light, and below 60 counts as near black.
  EXPECT_GT(themed[0] + themed[1] + themed[2], 300) << "the themed background is light";
  EXPECT_LT(behind[0] + behind[1] + behind[2], 60) << "the black view shows through the transparent page";
}

}  // namespace
}  // namespace tovi::host::testing
