#pragma once
// MediaPlayer: what the media tabs need of a player. The app and the tests use the libvlc adapter
// (platform/vlc); unit tests use a scripted fake.
//
//   auto player = makePlayer(...);
//   player->setVideoSink(view->frameSink());
//   player->setStateObserver([](PlayerState state) { ... });   // runs on the main thread
//   player->setMedia(player->mediaFromPath("/films/a.mp4"));
//   player->play();
//
// A player is not thread-safe by itself: its owner calls it under its own lock (the tab's player
// lock), from the main thread or from workers. State changes reach the observer on the main thread,
// with the state recorded when the change happened.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovi::platform {

class VideoFrameSink;

enum class PlayerState { nothing, opening, buffering, playing, paused, stopped, ended, error };

const char* playerStateName(PlayerState state);

// Options for the player library from the command line ("--aout=NAME" for `--audio-output NAME`), set
// at start-up before the first player is made; the player adds them after its fixed options.
void setPlayerCommandLineOptions(std::vector<std::string> options);
std::vector<std::string> playerCommandLineOptions();

// A media item: the file it was made from and its URL.
struct MediaItem {
  std::string path;
  std::string url;
};

// Milliseconds, or nothing: the null time before playback has a time.
using MediaTime = std::optional<std::int64_t>;

class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;

  // The sink the player's frames go to (null: none). Set before the media plays.
  virtual void setVideoSink(std::shared_ptr<VideoFrameSink> sink) = 0;
  virtual void setStateObserver(std::function<void(PlayerState)> observer) = 0;

  virtual MediaItem mediaFromPath(const std::string& path) = 0;
  // Switches to `media`; nothing unloads.
  virtual void setMedia(std::optional<MediaItem> media) = 0;
  virtual std::optional<MediaItem> media() const = 0;
  // The loaded media's length, nothing while unknown or with no media.
  virtual MediaTime length() const = 0;

  // Starts or resumes; on an ended player starts again from the beginning.
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual bool canPause() const = 0;
  virtual bool isPlaying() const = 0;
  virtual PlayerState state() const = 0;

  virtual MediaTime time() const = 0;
  // A time or position set while the media cannot seek yet is applied as soon as it can.
  virtual void setTime(std::int64_t milliseconds) = 0;
  virtual void setPosition(double fraction) = 0;

  // Percent (0 mutes); reads back the last value applied.
  virtual void setVolume(int volume) = 0;
  virtual int volume() const = 0;
};

}  // namespace tovi::platform
