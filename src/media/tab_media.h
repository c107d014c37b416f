#pragma once
// TabMedia: one player coupled with one video view. Plays local files (asking for access to the folder
// of a file that cannot be read), toggles pause, mutes and restores the volume, reports playback to the
// tab's callbacks, and produces and applies status records that start two players on the same frame at
// the same wall-clock moment.
//
//   auto tab = TabMedia::create({.mainQueue = &mainQueue, .monitor = &monitor, .desktop = desktop,
//                                .makePlayer = [&] { return VlcMediaPlayer::create(mainQueue); }});
//   tab->initWithVideoView(view);
//   tab->setCallbacks({...});
//   tab->playMedia("/films/a.mp4");
//   values::PlainData record = tab->status(1);   // another tab: peer->setStatusValues(record)
//
// Threads: script calls arrive on workers. Every operation takes the player lock, never across a wait
// for the main thread. status and setStatusValues, loading, timers and the open panel run on the main
// thread; state notifications reach mediaPlayerStateChanged there. Timers hold weak references and
// closeTab cancels them. From a play request until an error or an unload, and while playing, the tab
// holds an activity of the monitor, so a script run waits for its callbacks.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "library/desktop_host.h"
#include "platform/activity_monitor.h"
#include "platform/main_queue.h"
#include "platform/media_player.h"
#include "platform/timer.h"
#include "platform/video_view.h"
#include "values/json_conversion.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::media {

// A callback of the tab, called with plain values and not awaited.
using TabCallback = std::function<void(std::vector<values::PlainData>)>;

struct TabMediaServices {
  platform::MainQueue* mainQueue = nullptr;
  platform::ActivityMonitor* monitor = nullptr;   // may be null
  std::shared_ptr<library::DesktopHost> desktop;  // asks for access to a folder
  std::function<std::unique_ptr<platform::MediaPlayer>()> makePlayer;
  // Whether a file can be read; tests replace it (as root every file reads).
  std::function<bool(const std::string& path)> isReadable;
};

class TabMedia : public std::enable_shared_from_this<TabMedia> {
 public:
  static constexpr int kDefaultVolume = 70;
  static constexpr std::chrono::milliseconds kOwnPauseWindow{700};  // a pause reported later is not ours
  static constexpr double kStatusLead = 5.0;                        // seconds from a status to its moment
  static constexpr std::size_t kPausedCallback = 2;                 // callback entries, from 0
  static constexpr std::size_t kPlayingCallback = 3;

  static std::shared_ptr<TabMedia> create(TabMediaServices services);
  ~TabMedia();

  void initWithVideoView(std::shared_ptr<platform::VideoView> videoView);
  void setCallbacks(std::vector<TabCallback> callbacks);
  void setInterpretation(interpreter::PHPInterpretation* interpretation);

  void playMedia(const std::string& path, std::function<void()> completion = {});
  void pausePlayback();
  void unsetWasPaused();
  void closeTab();
  bool isPlaying();
  std::int64_t getDuration();
  void toggleAudio();
  void setAudioVolume(int volume);
  void setAsFront();
  void setAsBack();
  values::PlainData status(int reset);
  void setStatusValues(const values::PlainData& record);
  void mediaPlayerStateChanged(platform::PlayerState state);

  // What the fields hold, for the script media objects and tests.
  int volumeValue();
  bool wasPaused();
  bool hasOpenPanel();
  platform::MediaPlayer* player();
  std::recursive_mutex& playerLock() { return lock_; }

  // Seconds since 2001-01-01T00:00:00Z, the clock of status records.
  static double referenceSecondsNow();

 private:
  enum class Attempt { first, afterFolderChosen };

  explicit TabMedia(TabMediaServices services);
  std::weak_ptr<TabMedia> weakSelf() { return weak_from_this(); }
  void onMainThread(std::function<void(TabMedia&)> work);
  void requestPlay(const std::string& path, std::function<void()> completion, Attempt attempt);
  void askForFolder(const std::string& path, std::function<void()> completion);
  void load(const std::string& path, const std::function<void()>& completion);
  void pauseAsOwn();
  void playHeld();
  void startTimer(std::chrono::steady_clock::duration delay, std::function<void(TabMedia&)> action);
  void scheduleSync(const char* name, double moment, std::int64_t position);
  void applyStatusValues(const values::PlainData& record);
  void matchPlaying(bool playing);
  void call(std::size_t entry, std::vector<values::PlainData> arguments);

  const TabMediaServices services_;

  // -- protected by lock_ (the player lock)
  std::recursive_mutex lock_;
  std::shared_ptr<platform::VideoView> videoView_;  // declared before the player: goes after it
  std::unique_ptr<platform::MediaPlayer> player_;
  std::vector<TabCallback> callbacks_;
  int volumeValue_ = kDefaultVolume;
  bool wasPaused_ = false;
  bool currentOpenPanel_ = false;
  bool closing_ = false;  // every pause reported after closeTab is the tab's own
  bool starting_ =
      false;  // from a load until it plays, ends or fails: a stop reported meanwhile is the old file's
  interpreter::PHPInterpretation* interpretation_ = nullptr;
  std::string loadedPath_;        // the path given to playMedia, made absolute, as loaded
  std::uint64_t loadNumber_ = 0;  // counts loads and unloads: timers of an earlier file are skipped
  std::vector<platform::Timer> timers_;
  platform::ActivityMonitor::Activity playActivity_;
};

}  // namespace tovi::media
