/*
 * Drives TabMedia through a table of cases, each with a fresh TabFixture. The player is a fake
 * whose shared script records every call and lets the test set time, length and reports, and
 * ScriptedDesktop holds open panels until a case answers them. Readability comes from a set the
 * case edits, and callbacks and debug log lines are collected. Cases advance the tab only by
 * running the main queue through drain, runFor and runUntil, then check the script's calls, the
 * recorded callbacks and the log. The timers in several cases make them take seconds of real time.
 */
#include "media/tab_media.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_media_player.h"
#include "platform/activity_monitor.h"
#include "platform/debug_log.h"
#include "platform/recording_video_view.h"
#include "platform/run_loop_main_queue.h"

namespace tovi::media {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::PlayerState;
using values::PlainData;

// Open panels answered by the test.
class ScriptedDesktop final : public library::DesktopHost {
 public:
  // A panel request together with its completion, kept so a case can answer it or leave it open.
  struct Request {
    library::PathRequest request;
    std::function<void(std::vector<std::string>)> completion;
  };
  std::string resourceFolder() const override { return {}; }
  void revealInFileViewer(const std::string&) override {}
  // Only stores the request; nothing completes until a case calls the stored completion.
  void choosePath(const library::PathRequest& request,
                  std::function<void(std::vector<std::string>)> completion) override {
    requests.push_back({request, std::move(completion)});
  }
  std::vector<Request> requests;
};

struct TabFixture {
  platform::ActivityMonitor monitor;
  platform::RunLoopMainQueue mainQueue{&monitor};
  // Shared with every fake player the tab makes, so cases set and read player state through it.
  std::shared_ptr<testing::FakePlayerScript> script = std::make_shared<testing::FakePlayerScript>();
  std::shared_ptr<ScriptedDesktop> desktop = std::make_shared<ScriptedDesktop>();
  // Paths that isReadable reports as unreadable; cases change it between a request and its answer.
  std::set<std::string> unreadable;
  std::shared_ptr<platform::RecordingVideoView> view = platform::RecordingVideoView::create(mainQueue);
  std::shared_ptr<TabMedia> tab;
  // One entry per callback call: the callback's index and its arguments, in call order.
  std::vector<std::pair<std::size_t, std::vector<PlainData>>> called;
  std::filesystem::path folder;
  std::string a;
  std::string b;
  std::mutex logMutex;
  std::vector<std::string> log;

  explicit TabFixture(std::size_t callbackCount = 4) {
    // Counts fixtures in this process so that each one gets its own folder.
    static std::atomic<int> fixtures{0};
    folder = std::filesystem::temp_directory_path() /
             ("tovi-tab-" + std::to_string(::getpid()) + "-" + std::to_string(fixtures++));
    std::filesystem::create_directories(folder);
    a = (folder / "a.mp4").string();
    b = (folder / "b.mp4").string();
    // Real one-byte files, so the tab sees paths that exist as regular files.
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    script->mainQueue = &mainQueue;
    // The playing callback's argument comes from this length, as the first case checks with 5000.
    script->length = 5000;
    // The observer captures this, so the destructor must clear it before the fixture goes.
    platform::setDebugLogObserver([this](std::string_view line) {
      std::lock_guard lock(logMutex);
      log.emplace_back(line);
    });
    // Each player the tab asks for is a new fake over the same script.
    tab =
        TabMedia::create({.mainQueue = &mainQueue,
                          .monitor = &monitor,
                          .desktop = desktop,
                          .makePlayer = [this] { return std::make_unique<testing::FakeMediaPlayer>(script); },
                          .isReadable = [this](const std::string& path) { return !unreadable.count(path); }});
    tab->initWithVideoView(view);
    std::vector<TabCallback> callbacks;
    // Only callbackCount entries exist; a case with 2 leaves the higher indices without a
    // callback.
    for (std::size_t i = 0; i < callbackCount; ++i) {
      callbacks.push_back([this, i](std::vector<PlainData> arguments) { called.emplace_back(i, arguments); });
    }
    tab->setCallbacks(callbacks);
  }
  // The tab is closed and released first, so its timers and reports end while the fixture's
  // members still exist. Then the log observer is removed and the folder deleted.
  ~TabFixture() {
    tab->closeTab();
    tab.reset();
    platform::setDebugLogObserver({});
    std::filesystem::remove_all(folder);
  }

  // Runs everything posted to the main thread so far (and what that posts in turn, once).
  void drain() {
    // Each round posts a marker and runs the queue until the marker has run, so everything queued
    // before it runs too.
    for (int round = 0; round < 3; ++round) {
      bool done = false;
      mainQueue.post([&] { done = true; });
      mainQueue.runUntil([&] { return done; }, Clock::now() + 10s);
    }
  }
  void runFor(Clock::duration duration) {
    // The predicate is never true, so the queue runs for the whole duration.
    mainQueue.runUntil([] { return false; }, Clock::now() + duration);
  }
  bool runUntil(const std::function<bool()>& done, Clock::duration timeout = 10s) {
    return mainQueue.runUntil(done, Clock::now() + timeout);
  }
  // A failed ASSERT here returns from playA only; the calling case goes on.
  void playA() {
    tab->playMedia(a);
    drain();
    ASSERT_TRUE(script->playing);
  }
  int calledCount(std::size_t entry) const {
    int n = 0;
    for (const auto& call : called) n += call.first == entry;
    return n;
  }
  bool logged(const std::string& part) {
    std::lock_guard lock(logMutex);
    for (const std::string& line : log) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  PlainData record(const std::string& path, const PlainData& position, const PlainData& moment,
                   const PlainData& playing) {
    PlainData made = PlainData::object();
    made["video_path"] = path;
    made["current_position_text"] = position;
    made["current_time_text"] = moment;
    made["is_playing"] = playing;
    return made;
  }
  // Reference seconds plus `fromNow` with six decimals, in the form of a status record's moment
  // text.
  static std::string momentText(double fromNow) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", TabMedia::referenceSecondsNow() + fromNow);
    return text;
  }
};

struct TabCase {
  const char* name;
  std::size_t callbacks;
  std::function<void(TabFixture&)> run;
};

// GoogleTest uses this to print a case by its name rather than its bytes.
void PrintTo(const TabCase& tabCase, std::ostream* out) {
  *out << tabCase.name;
}

const TabCase kTabCases[] = {
    {"pausing twice pauses and resumes; the tab's own pause is not reported", 4,
     [](TabFixture& f) {
       f.playA();
       // Playing is reported once, with the length 5000 as its only argument.
       EXPECT_EQ(f.calledCount(TabMedia::kPlayingCallback), 1);
       ASSERT_EQ(f.called.back().second.size(), 1u);
       EXPECT_EQ(f.called.back().second[0], 5000);
       f.tab->pausePlayback();
       EXPECT_FALSE(f.script->playing);
       // The tab's own pause stays marked until the player's report comes; drain delivers the
       // report and clears the mark, and a second pause resumes.
       EXPECT_TRUE(f.tab->wasPaused());
       f.drain();
       EXPECT_FALSE(f.tab->wasPaused());
       f.tab->pausePlayback();
       EXPECT_TRUE(f.script->playing);
       f.drain();
       EXPECT_EQ(f.calledCount(TabMedia::kPausedCallback), 0);
       EXPECT_EQ(f.calledCount(TabMedia::kPlayingCallback), 2);
     }},
    {"a pause from elsewhere is reported with no arguments", 4,
     [](TabFixture& f) {
       f.playA();
       f.script->pauseElsewhere();
       f.drain();
       ASSERT_EQ(f.calledCount(TabMedia::kPausedCallback), 1);
       EXPECT_TRUE(f.called.back().second.empty());
     }},
    {"the own-pause window closes after 0.7 s even without a report", 4,
     [](TabFixture& f) {
       f.playA();
       // With no observer, no report arrives, so only the tab's own time limit can clear the mark.
       f.script->observer = nullptr;  // the player reports nothing
       f.tab->pausePlayback();
       f.drain();
       EXPECT_TRUE(f.tab->wasPaused());
       EXPECT_TRUE(f.runUntil([&] { return !f.tab->wasPaused(); }, 5s));
     }},
    {"a player that cannot pause is left alone", 4,
     [](TabFixture& f) {
       f.playA();
       f.script->canPause = false;
       f.tab->pausePlayback();
       EXPECT_TRUE(f.script->playing);
     }},
    {"mute and restore", 4,
     [](TabFixture& f) {
       EXPECT_EQ(f.script->volume, 70);
       EXPECT_EQ(f.tab->volumeValue(), 70);
       f.tab->setAudioVolume(40);
       // Muting sets the player to 0, and unmuting restores 40, the last volume set, not the
       // starting 70.
       f.tab->toggleAudio();
       EXPECT_EQ(f.script->volume, 0);
       f.tab->toggleAudio();
       EXPECT_EQ(f.script->volume, 40);
       // Going to the back silences the player, but volumeValue keeps 40 for the return to the
       // front.
       f.tab->setAsBack();
       EXPECT_EQ(f.script->volume, 0);
       EXPECT_EQ(f.tab->volumeValue(), 40);
       f.tab->setAsFront();
       EXPECT_EQ(f.script->volume, 40);
     }},
    {"a folder or a missing file plays nothing and completes nothing", 4,
     [](TabFixture& f) {
       bool completed = false;
       f.tab->playMedia(f.folder.string(), [&] { completed = true; });
       // Neither path reaches the player or asks for a folder, and the completion never runs.
       f.tab->playMedia((f.folder / "missing.mp4").string(), [&] { completed = true; });
       f.drain();
       EXPECT_FALSE(completed);
       EXPECT_TRUE(f.script->calls.empty());
       EXPECT_TRUE(f.desktop->requests.empty());
       EXPECT_EQ(f.tab->getDuration(), -1);
     }},
    {"status while nothing plays, paused, and playing", 4,
     [](TabFixture& f) {
       const PlainData notPlaying = {{"is_playing", 0}};
       EXPECT_EQ(f.tab->status(0), notPlaying);
       EXPECT_EQ(f.tab->status(1), notPlaying);
       // The path as given, made absolute by its text only.
       std::string given = (f.folder / "." / "a.mp4").string();
       f.tab->playMedia(given);
       f.drain();
       f.script->time = 61240;
       double before = TabMedia::referenceSecondsNow();
       PlainData playing = f.tab->status(0);
       double after = TabMedia::referenceSecondsNow();
       EXPECT_EQ(playing["video_path"], given);
       EXPECT_EQ(playing["current_position_text"], "61240");
       EXPECT_EQ(playing["is_playing"], true);
       double moment = std::stod(playing["current_time_text"].get<std::string>());
       // status(0) puts the moment 5 s after the time it was taken, between the before and after
       // readings.
       EXPECT_GE(moment, before + 5 - 1e-6);
       EXPECT_LE(moment, after + 5 + 1e-6);
       EXPECT_EQ(playing.size(), 4u);
       f.tab->pausePlayback();
       EXPECT_EQ(f.tab->status(0), notPlaying);
       // No time yet: not a record to sync on.
       f.tab->pausePlayback();
       // The second pause resumes playback, yet with the time cleared the record stays is_playing
       // 0.
       f.script->time.reset();
       EXPECT_EQ(f.tab->status(0), notPlaying);
     }},
    {"status with the reset flag jumps back to the recorded position 5 s later", 4,
     [](TabFixture& f) {
       f.playA();
       f.script->time = 1000;
       auto taken = Clock::now();
       // Flag 1 schedules a jump back to 1000 ms. Moving to 3000 makes the later setTime 1000
       // visible, and at least 4.9 s must pass before it.
       f.tab->status(1);
       EXPECT_TRUE(f.logged("reset timer scheduled"));
       f.script->time = 3000;
       ASSERT_TRUE(f.runUntil([&] { return f.script->count("setTime 1000") == 1; }, 15s));
       EXPECT_GE(Clock::now() - taken, 4900ms);
       EXPECT_TRUE(f.script->playing);
       EXPECT_TRUE(f.logged("reset timer fired"));
     }},
    {"a record is ignored while access to a folder is asked for", 4,
     [](TabFixture& f) {
       f.unreadable.insert(f.a);
       f.tab->playMedia(f.a);
       f.drain();
       ASSERT_TRUE(f.tab->hasOpenPanel());
       // While a folder panel is open, neither the record's file nor its moment is used.
       f.tab->setStatusValues(f.record(f.b, "0", TabFixture::momentText(-1), true));
       f.drain();
       EXPECT_TRUE(f.script->calls.empty());
       EXPECT_TRUE(f.logged("ignored while access"));
     }},
    {"a record that is not playing pauses, keeping media and position, reported as a pause from elsewhere", 4,
     [](TabFixture& f) {
       f.playA();
       f.script->time = 2000;
       // A record with is_playing 0 only pauses: media and time stay, and the pause is reported
       // like one from elsewhere.
       f.tab->setStatusValues({{"is_playing", 0}});
       f.drain();
       EXPECT_FALSE(f.script->playing);
       EXPECT_EQ(f.script->media->path, f.a);
       EXPECT_EQ(f.script->time, 2000);
       EXPECT_EQ(f.calledCount(TabMedia::kPausedCallback), 1);
     }},
    {"a record of the file playing only schedules the sync", 4,
     [](TabFixture& f) {
       f.playA();
       // The moment is 0.3 s ahead, so nothing happens during drain and the seek comes when the
       // moment arrives; the file already playing is not loaded again.
       f.tab->setStatusValues(f.record(f.a, "2500", TabFixture::momentText(0.3), true));
       f.drain();
       EXPECT_EQ(f.script->count("setTime 2500"), 0);
       ASSERT_TRUE(f.runUntil([&] { return f.script->count("setTime 2500") == 1; }));
       EXPECT_EQ(f.script->count("setMedia " + f.a), 1);
       EXPECT_TRUE(f.logged("sync timer scheduled"));
       EXPECT_TRUE(f.logged("sync timer fired"));
     }},
    {"a record of another file loads it, then syncs (a past moment at once)", 4,
     [](TabFixture& f) {
       f.playA();
       // The moment is 2 s past, so the sync runs as soon as b is loaded and comes after setMedia
       // b in the call list.
       f.tab->setStatusValues(f.record(f.b, "2500", TabFixture::momentText(-2), true));
       ASSERT_TRUE(f.runUntil([&] { return f.script->count("setTime 2500") == 1; }));
       auto loadB = std::find(f.script->calls.begin(), f.script->calls.end(), "setMedia " + f.b);
       auto sync = std::find(f.script->calls.begin(), f.script->calls.end(), "setTime 2500");
       EXPECT_LT(loadB, sync);
       EXPECT_TRUE(f.script->playing);
     }},
    {"times as numbers and the playing flag as text", 4,
     [](TabFixture& f) {
       // A position and moment given as numbers, and the playing flag as the text "true", are
       // still read.
       f.tab->setStatusValues(f.record(f.b, 1500, std::stod(TabFixture::momentText(-1)), "true"));
       ASSERT_TRUE(f.runUntil([&] { return f.script->count("setTime 1500") == 1; }));
       EXPECT_EQ(f.script->media->path, f.b);
     }},
    {"records that cannot be read load nothing", 4,
     [](TabFixture& f) {
       // A missing path, a position or moment that is not a number, a playing flag that is
       // neither, and an array: none of these loads anything.
       PlainData noPath = {{"current_position_text", "0"}, {"current_time_text", "1"}, {"is_playing", true}};
       f.tab->setStatusValues(noPath);
       f.tab->setStatusValues(f.record(f.b, "soon", TabFixture::momentText(0), true));
       f.tab->setStatusValues(f.record(f.b, "0", "tomorrow", true));
       f.tab->setStatusValues(f.record(f.b, "0", TabFixture::momentText(0), "maybe"));
       f.tab->setStatusValues(PlainData::array());
       f.drain();
       f.runFor(100ms);
       EXPECT_TRUE(f.script->calls.empty());
       EXPECT_TRUE(f.logged("without a path"));
     }},
    {"closing cancels the tab's timers", 4,
     [](TabFixture& f) {
       f.playA();
       f.script->time = 1000;
       f.tab->status(1);
       // A 5 s reset timer and a 0.2 s sync timer are both pending; 5.5 s covers both. After
       // closing, neither seek comes and the last call clears the media.
       f.tab->setStatusValues(f.record(f.a, "2500", TabFixture::momentText(0.2), true));
       f.drain();
       f.tab->closeTab();
       f.runFor(5500ms);
       EXPECT_EQ(f.script->count("setTime 1000"), 0);
       EXPECT_EQ(f.script->count("setTime 2500"), 0);
       EXPECT_EQ(f.script->calls.back(), "setMedia none");
     }},
    {"a sync timer of an earlier file is skipped", 4,
     [](TabFixture& f) {
       f.playA();
       // The sync is for a, but b is loaded before its moment, so the timer is skipped when it
       // fires.
       f.tab->setStatusValues(f.record(f.a, "2500", TabFixture::momentText(0.3), true));
       f.drain();
       f.tab->playMedia(f.b);
       f.drain();
       f.runFor(600ms);
       EXPECT_EQ(f.script->count("setTime 2500"), 0);
       EXPECT_TRUE(f.logged("skipped"));
     }},
    {"closing pauses as the tab's own pause, however often it is reported", 4,
     [](TabFixture& f) {
       f.playA();
       f.tab->closeTab();
       // Reports after closing, even repeated ones, count as the tab's own pause.
       f.script->report(PlayerState::paused);
       f.script->report(PlayerState::paused);
       f.drain();
       EXPECT_EQ(f.calledCount(TabMedia::kPausedCallback), 0);
       EXPECT_FALSE(f.script->media);
     }},
    {"with fewer callbacks the missing entries are skipped", 2,
     [](TabFixture& f) {
       f.playA();
       // Only entries 0 and 1 exist; the logged misses show the reports went to indices 2 and 3,
       // so nothing is recorded.
       f.script->pauseElsewhere();
       f.drain();
       EXPECT_TRUE(f.called.empty());
       EXPECT_TRUE(f.logged("no callback 3"));
       EXPECT_TRUE(f.logged("no callback 2"));
     }},
    {"an unreadable file asks for its folder; Cancel ends the request", 4,
     [](TabFixture& f) {
       f.unreadable.insert(f.a);
       bool completed = false;
       f.tab->playMedia(f.a, [&] { completed = true; });
       f.drain();
       ASSERT_EQ(f.desktop->requests.size(), 1u);
       const auto& request = f.desktop->requests[0].request;
       // The panel starts in the file's folder and asks for a single folder.
       EXPECT_EQ(request.startPath, f.folder.string());
       EXPECT_TRUE(request.chooseFolders);
       EXPECT_FALSE(request.allowMultiple);
       EXPECT_TRUE(f.tab->hasOpenPanel());
       // An empty choice is Cancel: the panel closes, no new request is made and the completion
       // never runs.
       f.desktop->requests[0].completion({});
       f.drain();
       EXPECT_FALSE(f.tab->hasOpenPanel());
       EXPECT_EQ(f.desktop->requests.size(), 1u);
       EXPECT_FALSE(completed);
       EXPECT_TRUE(f.script->calls.empty());
     }},
    {"a chosen folder that grants nothing gives one retry, then a log line", 4,
     [](TabFixture& f) {
       f.unreadable.insert(f.a);
       f.tab->playMedia(f.a);
       f.drain();
       ASSERT_EQ(f.desktop->requests.size(), 1u);
       // The folder is chosen but the file stays unreadable: no second panel, nothing played, and
       // a log line.
       f.desktop->requests[0].completion({f.folder.string()});
       f.drain();
       EXPECT_EQ(f.desktop->requests.size(), 1u);
       EXPECT_FALSE(f.tab->hasOpenPanel());
       EXPECT_TRUE(f.script->calls.empty());
       EXPECT_TRUE(f.logged("still cannot read"));
     }},
    {"a chosen folder that grants access plays the file", 4,
     [](TabFixture& f) {
       f.unreadable.insert(f.a);
       bool completed = false;
       f.tab->playMedia(f.a, [&] { completed = true; });
       f.drain();
       ASSERT_EQ(f.desktop->requests.size(), 1u);
       // The file is made readable before the answer, so the check after the choice finds it and
       // plays it.
       f.unreadable.clear();
       f.desktop->requests[0].completion({f.folder.string()});
       f.drain();
       EXPECT_TRUE(completed);
       EXPECT_TRUE(f.script->playing);
       EXPECT_FALSE(f.tab->hasOpenPanel());
     }},
    {"the tab keeps a run busy while playing, not after closing", 4,
     [](TabFixture& f) {
       f.playA();
       // While playing, the monitor is not idle; closing releases it.
       EXPECT_FALSE(f.monitor.isIdle());
       f.tab->closeTab();
       f.drain();
       EXPECT_TRUE(f.monitor.isIdle());
     }},
    {"status from a worker while the main thread works on the tab", 4,
     [](TabFixture& f) {
       f.playA();
       f.script->time = 100;
       std::atomic<int> records{0};
       // status runs on a second thread while the main thread runs the queue; all 50 calls must
       // return a record with is_playing.
       std::thread worker([&] {
         for (int i = 0; i < 50; ++i) {
           PlainData record = f.tab->status(0);
           if (record.contains("is_playing")) ++records;
         }
       });
       f.runUntil([&] { return records.load() == 50; });
       worker.join();
       EXPECT_EQ(records.load(), 50);
     }},
};

class TabMediaCases : public ::testing::TestWithParam<TabCase> {};

// Each case gets a new fixture with its own number of callbacks.
TEST_P(TabMediaCases, Behaves) {
  TabFixture fixture(GetParam().callbacks);
  GetParam().run(fixture);
}

INSTANTIATE_TEST_SUITE_P(Table, TabMediaCases, ::testing::ValuesIn(kTabCases),
                         [](const ::testing::TestParamInfo<TabCase>& info) {
                           // Test names may hold only letters, digits and underscores, so only the
                           // letters and digits of the case name are kept: "mute and restore"
                           // becomes "muteandrestore".
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace tovi::media
