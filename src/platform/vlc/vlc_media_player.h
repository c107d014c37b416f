#pragma once
// VlcMediaPlayer: the MediaPlayer on libvlc 3.0, with frames delivered to memory (a VideoFrameSink).
//
//   setPlayerCommandLineOptions({"--aout=dummy"});   // at start-up, before the first player
//   auto player = VlcMediaPlayer::create(mainQueue);
//
// One libvlc instance serves the whole process, created with "--no-sub-autodetect-file",
// "--sub-track=100", "--freetype-opacity=0" in this order and then the command line's options; its log goes
// to the debug log. libvlc's own threads (events, decoding) never call libvlc or take a player lock:
// the event callback records the state and posts the rest to the main queue, the frame callbacks touch
// only the sink.

#include <memory>
#include <string>
#include <vector>

#include "platform/main_queue.h"
#include "platform/media_player.h"

namespace tovi::platform {

class VlcMediaPlayer final : public MediaPlayer {
 public:
  // The options libvlc is (or will be) created with, fixed ones first.
  static std::vector<std::string> instanceOptions();
  // Nothing when libvlc cannot be started.
  static std::unique_ptr<VlcMediaPlayer> create(MainQueue& mainQueue);

  ~VlcMediaPlayer() override;

  void setVideoSink(std::shared_ptr<VideoFrameSink> sink) override;
  void setStateObserver(std::function<void(PlayerState)> observer) override;
  MediaItem mediaFromPath(const std::string& path) override;
  void setMedia(std::optional<MediaItem> media) override;
  std::optional<MediaItem> media() const override;
  MediaTime length() const override;
  void play() override;
  void pause() override;
  bool canPause() const override;
  bool isPlaying() const override;
  PlayerState state() const override;
  MediaTime time() const override;
  void setTime(std::int64_t milliseconds) override;
  void setPosition(double fraction) override;
  void setVolume(int volume) override;
  int volume() const override;

  // Subtitle (text) tracks of the loaded media, as libvlc counts them.
  int subtitleTrackCount() const;

  // libvlc's counts for the loaded media.
  struct Statistics {
    int decodedVideo = 0;
    int displayedPictures = 0;
    int lostPictures = 0;
  };
  Statistics statistics() const;

  struct Core;

 private:
  explicit VlcMediaPlayer(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  std::shared_ptr<Core> core_;
};

}  // namespace tovi::platform
