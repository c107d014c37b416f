/*
 * Drives one player from script calls on workers and from player notifications and timers on the
 * main thread, all under one recursive lock. Playing a file goes through requestPlay and then load
 * on the main queue. An unreadable file first goes through askForFolder, whose answer retries
 * requestPlay once. status produces a record naming a wall-clock moment kStatusLead seconds ahead
 * and the current position; setStatusValues on another tab schedules a seek-and-play at that
 * moment, loading the named file first if needed. loadNumber_ ties each scheduled sync to the file
 * it was set for, and wasPaused_ and closing_ keep the tab's own pauses from reaching the script's
 * pause callback.
 */
#include "media/tab_media.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/debug_log.h"

namespace tovi::media {
namespace {

using platform::PlayerState;
using values::PlainData;

// Unix time of 2001-01-01T00:00:00Z.
constexpr double kReferenceEpoch = 978307200.0;

// Fixed six decimals, so 12.5 gives "12.500000"; used for record moments and log lines.
std::string secondsText(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", seconds);
  return text;
}

// A number given as a number or as decimal text; nothing for anything else.
std::optional<double> readNumber(const PlainData& value) {
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double number = std::strtod(text.c_str(), &end);
  // The whole text must parse: "12.5" gives 12.5, while "12.5s" and "inf" give nothing.
  if (end != text.c_str() + text.size() || !std::isfinite(number)) return std::nullopt;
  return number;
}

// 0/1, true/false, as booleans, numbers or texts; nothing for anything else.
std::optional<bool> readFlag(const PlainData& value) {
  if (value.is_boolean()) return value.get<bool>();
  // Any nonzero number is true, e.g. 2 or -0.5; texts other than the four listed give nothing.
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text == "1" || text == "true") return true;
    if (text == "0" || text == "false") return false;
  }
  return std::nullopt;
}

// Null both for a record that is not an object and for a missing key, so callers handle the two
// the same way.
const PlainData* member(const PlainData& record, const char* key) {
  if (!record.is_object()) return nullptr;
  auto found = record.find(key);
  return found == record.end() ? nullptr : &*found;
}

// The default check, used when the services give no isReadable: read permission for this process.
bool readableByAccess(const std::string& path) {
  return ::access(path.c_str(), R_OK) == 0;
}

}  // namespace

std::shared_ptr<TabMedia> TabMedia::create(TabMediaServices services) {
  return std::shared_ptr<TabMedia>(new TabMedia(std::move(services)));
}

TabMedia::TabMedia(TabMediaServices services) : services_(std::move(services)) {}

// Pending timers are cancelled; their actions hold only weak references, so one already queued
// finds no tab and does nothing.
TabMedia::~TabMedia() {
  for (platform::Timer& timer : timers_) timer.cancel();
}

// At Unix time 978307260.5 this gives 60.5.
double TabMedia::referenceSecondsNow() {
  auto sinceUnix = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch());
  return sinceUnix.count() - kReferenceEpoch;
}

// Needs a shared_ptr owner, which create provides, because the state observer captures weakSelf.
// If makePlayer yields null, the tab stays without a player and the player operations check for
// that and do nothing. The volume is set to kDefaultVolume (70), which replaces any earlier
// setAudioVolume.
void TabMedia::initWithVideoView(std::shared_ptr<platform::VideoView> videoView) {
  std::lock_guard lock(lock_);
  videoView_ = std::move(videoView);
  player_ = services_.makePlayer();
  if (!player_) {
    platform::debugLog("media tab: no player could be created");
    return;
  }
  if (videoView_) player_->setVideoSink(videoView_->frameSink());
  std::weak_ptr<TabMedia> weak = weakSelf();
  // The observer holds the tab weakly, so the player does not keep the tab alive, and a
  // notification after the tab is gone is dropped.
  player_->setStateObserver([weak](PlayerState state) {
    if (auto tab = weak.lock()) tab->mediaPlayerStateChanged(state);
  });
  wasPaused_ = false;
  volumeValue_ = kDefaultVolume;
  player_->setVolume(volumeValue_);
}

void TabMedia::setCallbacks(std::vector<TabCallback> callbacks) {
  std::lock_guard lock(lock_);
  callbacks_ = std::move(callbacks);
}

void TabMedia::setInterpretation(interpreter::PHPInterpretation* interpretation) {
  std::lock_guard lock(lock_);
  interpretation_ = interpretation;
}

// Posted work runs only while the tab still exists; the weak lock stops work meant for a destroyed
// tab.
void TabMedia::onMainThread(std::function<void(TabMedia&)> work) {
  std::weak_ptr<TabMedia> weak = weakSelf();
  services_.mainQueue->post([weak, work = std::move(work)] {
    if (auto tab = weak.lock()) work(*tab);
  });
}

void TabMedia::playMedia(const std::string& path, std::function<void()> completion) {
  requestPlay(path, std::move(completion), Attempt::first);
}

void TabMedia::requestPlay(const std::string& path, std::function<void()> completion, Attempt attempt) {
  std::error_code error;
  // Absolute by the text alone: the path stays as given, so a record names the file the same way.
  std::string absolute = std::filesystem::absolute(path, error).string();
  if (error) absolute = path;
  auto status = std::filesystem::status(absolute, error);
  // Missing paths and folders end with only a log; completion is not called.
  if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
    platform::debugLog("media tab: nothing to play at " + absolute);
    return;
  }
  // The readability check runs before the lock is taken.
  bool readable = services_.isReadable ? services_.isReadable(absolute) : readableByAccess(absolute);
  std::lock_guard lock(lock_);
  if (readable) {
    currentOpenPanel_ = false;
    // The activity is taken at request time, so the monitor stays busy through the load; assigning
    // it ends any activity held before.
    if (services_.monitor) playActivity_ = services_.monitor->hold();
    onMainThread(
        [absolute, completion = std::move(completion)](TabMedia& tab) { tab.load(absolute, completion); });
    return;
  }
  if (attempt == Attempt::afterFolderChosen) {
    // The folder chosen did not make the file readable: asking again would ask forever.
    currentOpenPanel_ = false;
    platform::debugLog("media tab: still cannot read " + absolute + " after its folder was chosen");
    return;
  }
  // Unreadable on the first try: the folder is asked for on the main thread, and completion is
  // kept for the retry.
  onMainThread([absolute, completion = std::move(completion)](TabMedia& tab) {
    tab.askForFolder(absolute, completion);
  });
}

// Sets the open-panel flag, so status records are ignored until the answer arrives. The activity
// is shared with the callback, so the monitor stays busy while the panel is open, until the
// callback's copy is gone.
void TabMedia::askForFolder(const std::string& path, std::function<void()> completion) {
  std::lock_guard lock(lock_);
  if (!services_.desktop) {
    platform::debugLog("media tab: cannot read " + path + " and there is no desktop to ask");
    return;
  }
  currentOpenPanel_ = true;
  library::PathRequest request;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  // The panel starts in the file's folder only if that folder exists; for /films/a.mp4 it opens at
  // /films.
  if (std::filesystem::is_directory(folder, error)) request.startPath = folder.string();
  request.chooseFolders = true;
  request.allowMultiple = false;
  auto activity = std::make_shared<platform::ActivityMonitor::Activity>();
  if (services_.monitor) *activity = services_.monitor->hold();
  std::weak_ptr<TabMedia> weak = weakSelf();
  services_.desktop->choosePath(request, [weak, path, completion, activity](std::vector<std::string> chosen) {
    auto tab = weak.lock();
    if (!tab) return;
    {
      std::lock_guard lock(tab->lock_);
      tab->currentOpenPanel_ = false;
    }
    // The panel was cancelled: there is no retry, and completion is not called.
    if (chosen.empty()) {
      platform::debugLog("media tab: access to the folder of " + path + " was not given");
      return;
    }
    // The retry is marked afterFolderChosen, so a second failure ends in a log rather than another
    // panel.
    tab->requestPlay(path, completion, Attempt::afterFolderChosen);
  });
}

// Order under the lock: closing_ is cleared, then the media is set. starting_ is set so the stop
// reported for the previous file is ignored, and loadNumber_ is bumped so syncs for the old file
// skip. Only then does playback start. Completion runs after the lock is released.
void TabMedia::load(const std::string& path, const std::function<void()>& completion) {
  {
    std::lock_guard lock(lock_);
    if (!player_) return;
    closing_ = false;
    player_->setMedia(player_->mediaFromPath(path));
    starting_ = true;
    loadedPath_ = path;
    ++loadNumber_;
    player_->play();
  }
  if (completion) completion();
}

// Toggles playback: a playing player gets the tab's own pause, a stopped one resumes; a player
// that cannot pause is left alone.
void TabMedia::pausePlayback() {
  std::lock_guard lock(lock_);
  if (!player_ || !player_->canPause()) return;
  if (player_->isPlaying()) {
    pauseAsOwn();
  } else {
    playHeld();
  }
}

// Caller holds the lock. wasPaused_ keeps the next reported pause from reaching the pause
// callback. The timer clears it after kOwnPauseWindow (700 ms), so a pause reported later counts
// as one from elsewhere.
void TabMedia::pauseAsOwn() {
  wasPaused_ = true;
  player_->pause();
  onMainThread([](TabMedia& tab) {
    std::lock_guard lock(tab.lock_);
    tab.startTimer(kOwnPauseWindow, [](TabMedia& tab) { tab.unsetWasPaused(); });
  });
}

// Caller holds the lock; an activity is taken before play, so the monitor counts the playback as
// busy.
void TabMedia::playHeld() {
  if (services_.monitor) playActivity_ = services_.monitor->hold();
  player_->play();
}

// Caller holds the lock. Each timer fires once on the main queue, and its action gets the tab only
// while the tab still exists.
void TabMedia::startTimer(std::chrono::steady_clock::duration delay, std::function<void(TabMedia&)> action) {
  std::weak_ptr<TabMedia> weak = weakSelf();
  // Fired timers are dropped as new ones start; closeTab cancels the rest.
  std::erase_if(timers_, [](const platform::Timer& timer) { return !timer.isActive(); });
  timers_.push_back(
      services_.mainQueue->startTimer(delay, platform::TimerRepeat::once, [weak, action = std::move(action)] {
        if (auto tab = weak.lock()) action(*tab);
      }));
}

void TabMedia::unsetWasPaused() {
  std::lock_guard lock(lock_);
  wasPaused_ = false;
}

// Timers are cancelled first, so no sync fires after closing. closing_ silences the pause this
// causes, and unsetting the media and bumping loadNumber_ make late syncs skip. The play activity
// then ends.
void TabMedia::closeTab() {
  std::lock_guard lock(lock_);
  for (platform::Timer& timer : timers_) timer.cancel();
  timers_.clear();
  closing_ = true;
  starting_ = false;
  if (player_) {
    if (player_->isPlaying()) {
      wasPaused_ = true;
      player_->pause();
    }
    player_->setMedia(std::nullopt);
  }
  loadedPath_.clear();
  ++loadNumber_;
  playActivity_.release();
}

bool TabMedia::isPlaying() {
  std::lock_guard lock(lock_);
  return player_ && player_->isPlaying();
}

// Answers -1 without a player or media and when the player has no length; otherwise the player's
// length.
std::int64_t TabMedia::getDuration() {
  std::lock_guard lock(lock_);
  if (!player_ || !player_->media()) return -1;
  return player_->length().value_or(-1);
}

// Mute toggle: a nonzero volume goes to 0 and 0 goes back to volumeValue_, which stays unchanged,
// so unmuting restores the last set volume.
void TabMedia::toggleAudio() {
  std::lock_guard lock(lock_);
  if (!player_) return;
  player_->setVolume(player_->volume() != 0 ? 0 : volumeValue_);
}

void TabMedia::setAudioVolume(int volume) {
  std::lock_guard lock(lock_);
  volumeValue_ = volume;
  if (player_) player_->setVolume(volume);
}

void TabMedia::setAsFront() {
  std::lock_guard lock(lock_);
  if (player_) player_->setVolume(volumeValue_);
}

// Muting a back tab leaves volumeValue_ unchanged, so setAsFront restores it.
void TabMedia::setAsBack() {
  std::lock_guard lock(lock_);
  if (player_) player_->setVolume(0);
}

// From a worker it reruns itself on the main thread and waits, so the lock is taken only there.
// Example: playing at position 83000 with now at 700000000.0 gives current_time_text
// "700000005.000000". With reset 1, this tab also seeks to 83000 at that same moment, the one a
// peer given the record uses.
values::PlainData TabMedia::status(int reset) {
  if (!services_.mainQueue->isMainThread()) {
    // The player lock is not held while waiting: the main thread takes it.
    PlainData record;
    services_.mainQueue->postAndWait([&] { record = status(reset); });
    return record;
  }
  std::lock_guard lock(lock_);
  if (player_) {
    platform::MediaTime time = player_->time();
    double now = referenceSecondsNow();
    if (player_->isPlaying() && player_->media() && time) {
      PlainData record = PlainData::object();
      record["video_path"] = loadedPath_;
      record["current_position_text"] = std::to_string(*time);
      record["current_time_text"] = secondsText(now + kStatusLead);
      record["is_playing"] = true;
      if (reset == 1) scheduleSync("reset timer", now + kStatusLead, *time);
      return record;
    }
  }
  // No player, no playback, no media or no time: the record holds only is_playing as the number 0,
  // which readFlag reads as false.
  PlainData record = PlainData::object();
  record["is_playing"] = 0;
  return record;
}

// A moment of 700000005.0, asked at 700000001.5, waits 3.5 s. When it fires, the sync skips if a
// load or closeTab happened since; otherwise it seeks to position and plays.
void TabMedia::scheduleSync(const char* name, double moment, std::int64_t position) {
  // The delay is computed once, from the wall clock; a moment already past fires at once.
  double delay = std::max(0.0, moment - referenceSecondsNow());
  platform::debugLog(std::string("media tab: ") + name + " scheduled for " + secondsText(moment) + " in " +
                     secondsText(delay) + " s, position " + std::to_string(position) + " ms");
  // The load count at scheduling time, compared when the timer fires.
  std::uint64_t loadNumber = loadNumber_;
  std::string label = name;
  startTimer(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(delay)),
      [label, moment, position, loadNumber](TabMedia& tab) {
        std::lock_guard lock(tab.lock_);
        platform::debugLog("media tab: " + label + " fired, target " + secondsText(moment) + ", actual " +
                           secondsText(referenceSecondsNow()));
        if (tab.loadNumber_ != loadNumber || !tab.player_) {
          platform::debugLog("media tab: " + label + " skipped: another file was loaded since");
          return;
        }
        tab.player_->setTime(position);
        tab.playHeld();
      });
}

// Script calls arrive on workers; the record is copied into posted work and applied later, without
// waiting.
void TabMedia::setStatusValues(const values::PlainData& record) {
  if (!services_.mainQueue->isMainThread()) {
    onMainThread([record](TabMedia& tab) { tab.applyStatusValues(record); });
    return;
  }
  applyStatusValues(record);
}

void TabMedia::applyStatusValues(const values::PlainData& record) {
  std::lock_guard lock(lock_);
  // A record that arrives while a folder panel is open could start a load that competes with the
  // retry, so it is dropped.
  if (currentOpenPanel_) {
    platform::debugLog("media tab: a status record is ignored while access to a folder is asked for");
    return;
  }
  if (!player_) return;
  const PlainData* playingValue = member(record, "is_playing");
  std::optional<bool> playing = playingValue ? readFlag(*playingValue) : std::nullopt;
  if (!playing) {
    platform::debugLog("media tab: a status record without a readable \"is_playing\" is ignored");
    return;
  }
  // A false flag on a player that cannot pause falls through and is handled as a sync with
  // shouldPlay false; the rest of the record is only read then.
  if (!*playing && player_->canPause()) {
    // Not the tab's own pause: the script hears it on entry 2, as a pause from elsewhere.
    if (player_->isPlaying()) player_->pause();
    return;
  }
  const PlainData* pathValue = member(record, "video_path");
  const PlainData* positionValue = member(record, "current_position_text");
  const PlainData* momentValue = member(record, "current_time_text");
  std::optional<double> position = positionValue ? readNumber(*positionValue) : std::nullopt;
  std::optional<double> moment = momentValue ? readNumber(*momentValue) : std::nullopt;
  // Syncing needs all three; one missing or unreadable drops the whole record.
  if (!pathValue || !pathValue->is_string() || !position || !moment) {
    platform::debugLog("media tab: a status record without a path, a position and a moment is ignored");
    return;
  }
  const std::string path = pathValue->get<std::string>();
  // The position is rounded to whole milliseconds: "83000.6" gives 83001.
  auto milliseconds = static_cast<std::int64_t>(std::llround(*position));
  bool shouldPlay = *playing;
  double at = *moment;
  // If the same file is loaded, it syncs in place. Otherwise it loads the file first and syncs in
  // the completion, which takes the lock again after load has released it.
  if (player_->media() && loadedPath_ == path) {
    scheduleSync("sync timer", at, milliseconds);
    matchPlaying(shouldPlay);
    return;
  }
  std::weak_ptr<TabMedia> weak = weakSelf();
  playMedia(path, [weak, at, milliseconds, shouldPlay] {
    auto tab = weak.lock();
    if (!tab) return;
    std::lock_guard lock(tab->lock_);
    tab->scheduleSync("sync timer", at, milliseconds);
    tab->matchPlaying(shouldPlay);
  });
}

// Caller holds the lock and has checked the player; a state that already matches is left alone.
void TabMedia::matchPlaying(bool playing) {
  if (playing && !player_->isPlaying()) {
    playHeld();
  } else if (!playing && player_->isPlaying()) {
    pauseAsOwn();
  }
}

// Player notifications arrive here on the main thread. The lock is dropped before call(), so
// script callbacks run without the player lock.
void TabMedia::mediaPlayerStateChanged(PlayerState state) {
  std::unique_lock lock(lock_);
  switch (state) {
    case PlayerState::playing: {
      starting_ = false;
      if (services_.monitor) playActivity_ = services_.monitor->hold();
      // The lock is recursive, so getDuration can take it again here.
      std::int64_t duration = getDuration();
      lock.unlock();
      call(kPlayingCallback, {PlainData(duration)});
      return;
    }
    case PlayerState::paused:
      playActivity_.release();
      // The tab's own pause, from pauseAsOwn or closeTab, is consumed once and not reported.
      if (wasPaused_ || closing_) {
        wasPaused_ = false;
        return;
      }
      lock.unlock();
      call(kPausedCallback, {});
      return;
    case PlayerState::stopped:
      // The stop that replacing the previous file reports arrives after the new load: the new file
      // is still on its way, so the run stays busy.
      if (starting_) return;
      playActivity_.release();
      return;
    // End or error also ends a pending start, so a later stop is not taken for the old file's.
    case PlayerState::ended:
    case PlayerState::error:
      starting_ = false;
      playActivity_.release();
      return;
    default:
      return;
  }
}

// Copies the callback under the lock and calls it outside, so the callback may call back into the
// tab. A missing or empty entry is only logged; with three callbacks, entry 3 (playing) is
// missing.
void TabMedia::call(std::size_t entry, std::vector<values::PlainData> arguments) {
  TabCallback callback;
  {
    std::lock_guard lock(lock_);
    if (entry >= callbacks_.size() || !callbacks_[entry]) {
      platform::debugLog("media tab: no callback " + std::to_string(entry) + " registered");
      return;
    }
    callback = callbacks_[entry];
  }
  callback(std::move(arguments));
}

int TabMedia::volumeValue() {
  std::lock_guard lock(lock_);
  return volumeValue_;
}

bool TabMedia::wasPaused() {
  std::lock_guard lock(lock_);
  return wasPaused_;
}

bool TabMedia::hasOpenPanel() {
  std::lock_guard lock(lock_);
  return currentOpenPanel_;
}

platform::MediaPlayer* TabMedia::player() {
  std::lock_guard lock(lock_);
  return player_.get();
}

}  // namespace tovi::media
