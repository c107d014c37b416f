/*
 * Checks that tabs driven by libvlc stay in step: a status record taken from one playing tab and
 * applied to another tab, in the same process or in a peer program, must make both paint the same
 * frame marker at the same wall-clock moment. A second test checks that tabs closed again and
 * again while frames flow let go of their view and player. VlcTab builds the view, the TabMedia
 * and the callbacks that each test drives through one shared main queue. syncOffsets compares the
 * frames both sides painted during the second after the record's moment.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "media/tab_media.h"
#include "media_files.h"
#include "platform/activity_monitor.h"
#include "platform/recording_video_view.h"
#include "platform/run_loop_main_queue.h"
#include "platform/vlc/vlc_media_player.h"
#include "sync_offsets.h"

namespace tovi::media {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One tab wired with a VLC player made on the shared main queue, plus a recording view so the test
// can read back the frames it painted.
struct VlcTab {
  std::shared_ptr<platform::RecordingVideoView> view;
  std::shared_ptr<TabMedia> tab;
  // Each callback the tab fired, in order of arrival, as its index among the four registered and
  // the arguments it got.
  std::vector<std::pair<std::size_t, std::vector<values::PlainData>>> called;

  VlcTab(platform::MainQueue& mainQueue, platform::ActivityMonitor& monitor)
      : view(platform::RecordingVideoView::create(mainQueue)) {
    tab =
        TabMedia::create({.mainQueue = &mainQueue,
                          .monitor = &monitor,
                          .desktop = nullptr,
                          .makePlayer = [&mainQueue] { return platform::VlcMediaPlayer::create(mainQueue); },
                          .isReadable = nullptr});
    tab->initWithVideoView(view);
    std::vector<TabCallback> callbacks;
    // Each callback captures its own index, so the test can tell which one TabMedia called.
    for (std::size_t i = 0; i < 4; ++i) {
      callbacks.push_back(
          [this, i](std::vector<values::PlainData> arguments) { called.emplace_back(i, arguments); });
    }
    tab->setCallbacks(callbacks);
  }
};

TEST(VlcTabs, TwoTabsInOneProcessShowTheSameFrameAtTheSameMoment) {
  platform::ActivityMonitor monitor;
  platform::RunLoopMainQueue mainQueue(&monitor);
  VlcTab first(mainQueue, monitor);
  VlcTab second(mainQueue, monitor);
  const std::string path = testing::sync20().string();

  first.tab->playMedia(path);
  ASSERT_TRUE(mainQueue.runUntil([&] { return first.tab->isPlaying() && first.view->lastPaintedFrame(); },
                                 Clock::now() + 20s));
  // The playing callback gets the duration.
  ASSERT_FALSE(first.called.empty());
  EXPECT_EQ(first.called[0].first, TabMedia::kPlayingCallback);
  // Another second of playback, so the record below is taken well into the clip rather than at its
  // start.
  mainQueue.runUntil([] { return false; }, Clock::now() + 1s);

  values::PlainData record = first.tab->status(1);
  ASSERT_EQ(record["is_playing"], true);
  EXPECT_EQ(record["video_path"], path);
  // Both tabs are checked below to be back at the recorded position soon after the moment.
  second.tab->setStatusValues(record);
  auto moment = testing::wallClockOf(std::stod(record["current_time_text"].get<std::string>()));

  auto until = moment + 1500ms;
  // Runs the loop until 1.5 s of wall time past the moment, which covers the one-second window
  // compared below and the 200 ms margin used after it.
  mainQueue.runUntil([&] { return std::chrono::system_clock::now() > until; }, Clock::now() + 30s);
  EXPECT_GE(first.tab->getDuration(), 19900);

  auto offsets =
      testing::syncOffsets(first.view->paintedFrames(), second.view->paintedFrames(), moment, moment + 1s);
  ASSERT_FALSE(offsets.milliseconds.empty()) << "no frame painted by both after the moment";
  EXPECT_LE(*offsets.median(), 50.0);
  // Both jumped back to the recorded position: the frames after the moment start near it.
  int recordedFrame = std::stoi(record["current_position_text"].get<std::string>()) / 40;
  // The frame index is the recorded position divided by 40 ms per frame. 200 ms after the moment
  // is five frames later, so a position of 3000 gives frame 75 and an expected first marker of 80,
  // give or take 5.
  for (const auto* tab : {&first, &second}) {
    std::optional<int> firstAfter;
    for (const auto& frame : tab->view->paintedFrames()) {
      if (frame.wallTime > moment + 200ms && frame.marker) {
        firstAfter = frame.marker;
        break;
      }
    }
    ASSERT_TRUE(firstAfter);
    EXPECT_NEAR(*firstAfter, recordedFrame + 5, 5);
  }
  first.tab->closeTab();
  second.tab->closeTab();
}

// Tabs made, played and closed again and again while frames flow, a worker pausing as the tab closes:
// no hang, no crash, and every tab lets go of its view and player.
TEST(VlcTabs, PlayAndCloseRepeatedlyWhileFramesFlow) {
  platform::ActivityMonitor monitor;
  platform::RunLoopMainQueue mainQueue(&monitor);
  const std::string path = testing::clip5().string();
  for (int round = 0; round < 200; ++round) {
    auto tab = std::make_unique<VlcTab>(mainQueue, monitor);
    tab->tab->playMedia(path);
    ASSERT_TRUE(
        mainQueue.runUntil([&] { return tab->view->lastPaintedFrame().has_value(); }, Clock::now() + 20s))
        << "round " << round;
    // Pauses from a second thread while the main thread closes the tab, so the two calls can
    // overlap.
    std::thread worker([&] { tab->tab->pausePlayback(); });
    tab->tab->closeTab();
    worker.join();
    std::weak_ptr<TabMedia> weakTab = tab->tab;
    std::weak_ptr<platform::RecordingVideoView> weakView = tab->view;
    tab.reset();
    // A short run lets the tasks posted during closing finish. After that, no task or callback may
    // still keep the tab or the view alive.
    mainQueue.runUntil([] { return false; }, Clock::now() + 5ms);
    EXPECT_TRUE(weakTab.expired());
    EXPECT_TRUE(weakView.expired());
  }
  // Nothing of the closed tabs keeps the run busy.
  EXPECT_TRUE(mainQueue.runUntilIdle(monitor, Clock::now() + 10s));
}

// Two processes: one prints its status record, the other applies it from standard input.
TEST(VlcTabs, TwoProcessesShowTheSameFrameAtTheSameMoment) {
  // The leader plays the clip and prints its status record as its first line of output.
  testing::RunningProgram leader =
      testing::startProgram({TOVI_MEDIA_SYNC_PEER, "lead", testing::sync20().string()});
  std::string recordLine = leader.readLine();
  ASSERT_FALSE(recordLine.empty());
  values::PlainData record = values::PlainData::parse(recordLine, nullptr, false);
  ASSERT_TRUE(record.is_object()) << recordLine;
  // Started only once the record exists; the follower reads it from standard input and applies it.
  testing::RunningProgram follower = testing::startProgram({TOVI_MEDIA_SYNC_PEER, "follow"});
  follower.write(recordLine + "\n");
  auto framesOf = [](testing::RunningProgram& program) {
    std::vector<platform::PaintedFrame> frames;
    // Reads "frame <marker> <microseconds>" lines until an empty line or "end", skipping any line
    // that does not match. The microseconds count from the system clock's epoch, so they compare
    // directly with the record's moment.
    for (std::string line; !(line = program.readLine()).empty() && line != "end";) {
      int marker = 0;
      long long micros = 0;
      if (std::sscanf(line.c_str(), "frame %d %lld", &marker, &micros) != 2) continue;
      platform::PaintedFrame frame;
      frame.marker = marker;
      frame.wallTime = std::chrono::system_clock::time_point(std::chrono::microseconds(micros));
      frames.push_back(frame);
    }
    return frames;
  };
  auto leaderFrames = framesOf(leader);
  auto followerFrames = framesOf(follower);
  EXPECT_EQ(leader.wait(), 0);
  EXPECT_EQ(follower.wait(), 0);
  auto moment = testing::wallClockOf(std::stod(record["current_time_text"].get<std::string>()));
  auto offsets = testing::syncOffsets(leaderFrames, followerFrames, moment, moment + 1s);
  ASSERT_FALSE(offsets.milliseconds.empty()) << "no frame painted by both after the moment";
  EXPECT_LE(*offsets.median(), 50.0);
}

}  // namespace
}  // namespace tovi::media
