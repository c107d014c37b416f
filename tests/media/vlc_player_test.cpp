#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "media_files.h"
#include "platform/recording_video_view.h"
#include "platform/run_loop_main_queue.h"
#include "platform/vlc/vlc_media_player.h"

namespace tovi::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// libvlc with the audio output that needs no sound device, once for the test program.
class VlcEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { setPlayerCommandLineOptions({"--aout=dummy"}); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new VlcEnvironment);

struct PlayerFixture {
  RunLoopMainQueue mainQueue;
  std::shared_ptr<RecordingVideoView> view = RecordingVideoView::create(mainQueue);
  std::unique_ptr<VlcMediaPlayer> player = VlcMediaPlayer::create(mainQueue);
  std::vector<PlayerState> states;

  PlayerFixture() {
    player->setVideoSink(view->frameSink());
    player->setStateObserver([this](PlayerState state) { states.push_back(state); });
  }

  bool runUntil(const std::function<bool()>& done, Clock::duration timeout = 20s) {
    return mainQueue.runUntil(done, Clock::now() + timeout);
  }
  void runFor(Clock::duration duration) {
    mainQueue.runUntil([] { return false; }, Clock::now() + duration);
  }
  bool reached(PlayerState state) const { return !states.empty() && states.back() == state; }
  void playToPlaying(const std::filesystem::path& file) {
    player->setMedia(player->mediaFromPath(file.string()));
    player->play();
    ASSERT_TRUE(runUntil([&] { return reached(PlayerState::playing) && view->lastPaintedFrame(); }));
  }
  // The marker of the first frame painted after `since` whose marker is at least `atLeast`.
  std::optional<int> firstMarkerAfter(Clock::time_point since, int atLeast) {
    std::optional<int> found;
    runUntil([&] {
      for (const PaintedFrame& frame : view->paintedFrames()) {
        if (frame.steadyTime > since && frame.marker && *frame.marker >= atLeast) {
          found = frame.marker;
          return true;
        }
      }
      return false;
    });
    return found;
  }
};

TEST(VlcMediaPlayer, CreatesLibvlcWithTheFixedOptionsFirst) {
  const std::vector<std::string> expected = {"--no-sub-autodetect-file", "--sub-track=100",
                                             "--freetype-opacity=0", "--aout=dummy"};
  EXPECT_EQ(VlcMediaPlayer::instanceOptions(), expected);
}

TEST(VlcMediaPlayer, PlaysAClipIntoTheSinkAtItsSourceSize) {
  PlayerFixture fixture;
  auto& player = *fixture.player;
  EXPECT_FALSE(player.time());
  EXPECT_FALSE(player.length());
  fixture.playToPlaying(media::testing::clip5());

  EXPECT_TRUE(player.isPlaying());
  EXPECT_TRUE(player.canPause());
  EXPECT_EQ(player.media()->path, media::testing::clip5().string());
  EXPECT_EQ(player.media()->url.rfind("file:///", 0), 0u);
  ASSERT_TRUE(fixture.runUntil([&] { return player.length().has_value(); }));
  EXPECT_NEAR(static_cast<double>(*player.length()), 5000, 40);
  auto frame = *fixture.view->lastPaintedFrame();
  EXPECT_EQ(frame.width, 1280u);
  EXPECT_EQ(frame.height, 720u);
  ASSERT_TRUE(frame.marker);

  // Pause holds the picture and the time; play resumes.
  player.pause();
  ASSERT_TRUE(fixture.runUntil([&] { return fixture.reached(PlayerState::paused); }));
  EXPECT_FALSE(player.isPlaying());
  auto pausedAt = player.time();
  fixture.runFor(100ms);
  auto stillSince = Clock::now();
  fixture.runFor(300ms);
  EXPECT_EQ(player.time(), pausedAt);
  // Frames painted while paused (libvlc may show the still picture again) all show the same picture.
  auto stillMarker = fixture.view->lastPaintedFrame()->marker;
  for (const PaintedFrame& painted : fixture.view->paintedFrames()) {
    if (painted.steadyTime > stillSince) {
      EXPECT_EQ(painted.marker, stillMarker);
    }
  }
  player.play();
  ASSERT_TRUE(fixture.runUntil([&] { return fixture.reached(PlayerState::playing); }));
  ASSERT_TRUE(fixture.runUntil([&] { return player.time() > pausedAt; }));

  // Played to the end, the player starts again on play.
  ASSERT_TRUE(fixture.runUntil([&] { return fixture.reached(PlayerState::ended); }));
  fixture.states.clear();
  player.play();
  ASSERT_TRUE(fixture.runUntil([&] { return fixture.reached(PlayerState::playing); }));
  auto restarted = Clock::now();
  auto marker = fixture.firstMarkerAfter(restarted, 0);
  ASSERT_TRUE(marker);
  EXPECT_LT(*marker, 50);

  // Nothing unloads: no media, no time.
  player.setMedia(std::nullopt);
  EXPECT_FALSE(player.media());
  EXPECT_FALSE(player.isPlaying());
  EXPECT_FALSE(player.length());
}

// A time or a position lands on the frame it names (25 frames a second), also when set before the
// media could seek.
TEST(VlcMediaPlayer, SetTimeAndPositionLandWithinOneFrame) {
  // Targets on key frames (one a second): between key frames libvlc's own preroll may show a frame or
  // two early, which is not the adapter's doing.
  struct Case {
    const char* name;
    std::function<void(MediaPlayer&, double length)> jump;
    int expectedFrame;
  };
  const Case cases[] = {
      {"time", [](MediaPlayer& p, double) { p.setTime(3000); }, 75},
      {"position", [](MediaPlayer& p, double length) { p.setPosition(4000 / length); }, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerFixture fixture;
    fixture.playToPlaying(media::testing::clip5());
    ASSERT_TRUE(fixture.runUntil([&] { return fixture.player->length().has_value(); }));
    auto jumped = Clock::now();
    c.jump(*fixture.player, static_cast<double>(*fixture.player->length()));
    auto marker = fixture.firstMarkerAfter(jumped, 60);
    ASSERT_TRUE(marker);
    EXPECT_NEAR(*marker, c.expectedFrame, 1);
  }
  // Set before play: applied once the media can seek.
  PlayerFixture early;
  early.player->setMedia(early.player->mediaFromPath(media::testing::clip5().string()));
  early.player->setTime(3000);
  auto started = Clock::now();
  early.player->play();
  auto marker = early.firstMarkerAfter(started, 60);
  ASSERT_TRUE(marker);
  EXPECT_NEAR(*marker, 75, 1);
  auto first = early.view->paintedFrames().front().marker;
  ASSERT_TRUE(first);
  EXPECT_GE(*first, 60) << "the clip began to play before the time set was applied";
}

TEST(VlcMediaPlayer, VolumeReadsBackWhatWasApplied) {
  PlayerFixture fixture;
  auto& player = *fixture.player;
  const std::pair<int, int> cases[] = {{70, 70}, {0, 0}, {40, 40}, {150, 100}, {-5, 0}};
  // Before any audio output exists, and while playing.
  for (const auto& [given, readBack] : cases) {
    player.setVolume(given);
    EXPECT_EQ(player.volume(), readBack) << given;
  }
  fixture.playToPlaying(media::testing::clip5());
  for (const auto& [given, readBack] : cases) {
    player.setVolume(given);
    EXPECT_EQ(player.volume(), readBack) << given;
  }
}

TEST(VlcMediaPlayer, ASubtitleFileBesideTheMediaIsNotLoaded) {
  auto folder = media::testing::mediaFolder() / "with-subtitles";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(media::testing::clip5(), folder / "clip5.mp4",
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(folder / "clip5.srt") << "1\n00:00:00,000 --> 00:00:05,000\nA line of text\n\n";
  PlayerFixture fixture;
  fixture.playToPlaying(folder / "clip5.mp4");
  fixture.runFor(500ms);
  EXPECT_EQ(fixture.player->subtitleTrackCount(), 0);
}

TEST(VlcMediaPlayer, ReleasedWhileFramesFlow) {
  for (int round = 0; round < 5; ++round) {
    PlayerFixture fixture;
    fixture.playToPlaying(media::testing::clip5());
    // The player goes first; the view and its sink stay valid until it has let go of them.
    fixture.player.reset();
    fixture.runFor(50ms);
  }
}

}  // namespace
}  // namespace tovi::platform
