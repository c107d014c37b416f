/*
 * Checks what a mouse-down on a ClickVideoView does to a tab playing through a fake player.
 * ClickFixture builds the view on a recording painter, gives it a TabMedia, and counts its
 * large-screen and focus-away requests. It adds N tab callbacks that record their own index, then
 * plays a temporary file and drains the main queue. Each ClickCase sets the disconnected flag and
 * the command key, clicks, drains again, and compares the recorded calls and counts with the
 * player's playing flag and volume.
 */
#include "media/click_video_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fake_media_player.h"
#include "media/tab_media.h"
#include "platform/activity_monitor.h"
#include "platform/recording_video_view.h"
#include "platform/run_loop_main_queue.h"

namespace tovi::media {
namespace {

using namespace std::chrono_literals;

// A playing tab whose view is a click view; the callbacks and the large-screen request are recorded.
struct ClickFixture {
  platform::ActivityMonitor monitor;
  // Members are built in declaration order, so monitor exists before mainQueue takes its address.
  // Likewise painter exists before view is created from it.
  platform::RunLoopMainQueue mainQueue{&monitor};
  std::shared_ptr<testing::FakePlayerScript> script = std::make_shared<testing::FakePlayerScript>();
  std::shared_ptr<platform::RecordingVideoView> painter = platform::RecordingVideoView::create(mainQueue);
  std::shared_ptr<ClickVideoView> view = ClickVideoView::create(painter);
  std::shared_ptr<TabMedia> tab;
  std::vector<std::size_t> called;
  int largeScreenRequests = 0;
  int focusTakenAway = 0;
  std::filesystem::path file;

  explicit ClickFixture(std::size_t callbackCount) {
    // The script must know the queue before the player reports anything, because report posts
    // through this pointer.
    script->mainQueue = &mainQueue;
    script->length = 5000;
    tab =
        TabMedia::create({.mainQueue = &mainQueue,
                          .monitor = &monitor,
                          .desktop = nullptr,
                          .makePlayer = [this] { return std::make_unique<testing::FakeMediaPlayer>(script); },
                          .isReadable = [](const std::string&) { return true; }});
    tab->initWithVideoView(view);
    view->setTab(tab, [this] { ++largeScreenRequests; });
    view->setFocusAway([this] { ++focusTakenAway; });
    std::vector<TabCallback> callbacks;
    for (std::size_t i = 0; i < callbackCount; ++i) {
      // Each callback captures its index, so the called vector shows which entry ran. For example,
      // {1} after a command-click.
      callbacks.push_back([this, i](const std::vector<values::PlainData>&) { called.push_back(i); });
    }
    view->setCallbacks(callbacks);
    // The tab plays only files that exist.
    file = std::filesystem::temp_directory_path() / ("tovi-click-" + std::to_string(::getpid()) + ".mp4");
    // One byte is enough for the file to exist. The player never reads it.
    std::ofstream(file) << "a";
    tab->playMedia(file.string());
    // Draining runs the posted "playing" report before the test asserts that the script is
    // playing.
    drain();
  }
  ~ClickFixture() {
    // The tab closes and its posted reports run while the fixture's members are still alive. Only
    // then is the file removed.
    tab->closeTab();
    drain();
    std::filesystem::remove(file);
  }
  void drain() {
    // Each round posts a marker and runs the queue until the marker has run, with a 10-second
    // limit. Tasks posted by earlier tasks therefore get a later round.
    for (int round = 0; round < 3; ++round) {
      bool done = false;
      mainQueue.post([&] { done = true; });
      mainQueue.runUntil([&] { return done; }, std::chrono::steady_clock::now() + 10s);
    }
  }
};

struct ClickCase {
  const char* name;
  std::size_t callbacks;
  bool disconnected;
  bool commandKey;
  std::vector<std::size_t> called;
  int largeScreenRequests;
  int focusTakenAway;
  bool playingAfter;
  int volumeAfter;
};

// Lets gtest name each parameter by its description instead of dumping its bytes.
void PrintTo(const ClickCase& clickCase, std::ostream* out) {
  *out << clickCase.name;
}

// Fields are in ClickCase order. volumeAfter 70 means the click left the volume as playback set
// it, and 0 means muted.
const ClickCase kClickCases[] = {
    {"a click in the window calls entry 0", 4, false, false, {0}, 0, 1, true, 70},
    {"a command-click in the window calls entry 1, then asks for the large screen",
     4,
     false,
     true,
     {1},
     1,
     1,
     true,
     70},
    {"without callbacks a click calls nothing", 0, false, false, {}, 0, 1, true, 70},
    {"with one callback a command-click skips entry 1 and still asks for the large screen",
     1,
     false,
     true,
     {},
     1,
     1,
     true,
     70},
    {"a click on a view in its own window pauses, no callback", 4, true, false, {}, 0, 0, false, 70},
    {"a command-click on a view in its own window mutes, no callback", 4, true, true, {}, 0, 0, true, 0},
};

class ClickVideoViewTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickVideoViewTest, MouseDown) {
  const ClickCase& c = GetParam();
  ClickFixture f(c.callbacks);
  ASSERT_TRUE(f.script->playing);
  f.view->setDisconnected(c.disconnected);
  f.view->mouseDown(c.commandKey);
  f.drain();
  EXPECT_EQ(f.called, c.called);
  EXPECT_EQ(f.largeScreenRequests, c.largeScreenRequests);
  EXPECT_EQ(f.focusTakenAway, c.focusTakenAway);
  EXPECT_EQ(f.script->playing, c.playingAfter);
  EXPECT_EQ(f.script->volume, c.volumeAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClickVideoViewTest, ::testing::ValuesIn(kClickCases));

TEST(ClickVideoView, ASecondClickUndoesTheFirstOnADisconnectedView) {
  ClickFixture f(4);
  f.view->setDisconnected(true);
  f.view->mouseDown(false);
  f.drain();
  EXPECT_FALSE(f.script->playing);
  // The second plain click resumes playback. The two command-clicks that follow mute and then
  // unmute, so volume ends back at 70.
  f.view->mouseDown(false);
  f.view->mouseDown(true);
  f.view->mouseDown(true);
  f.drain();
  EXPECT_TRUE(f.script->playing);
  EXPECT_EQ(f.script->volume, 70);
  EXPECT_TRUE(f.called.empty());
}

TEST(ClickVideoView, SharesThePaintersTreeViewAndSink) {
  ClickFixture f(0);
  // The click view hands out the painter's own tree view and sink, compared by pointer.
  EXPECT_EQ(f.view->view(), f.painter->view());
  EXPECT_EQ(f.view->frameSink(), f.painter->frameSink());
}

}  // namespace
}  // namespace tovi::media
