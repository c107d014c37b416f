#pragma once
// A scripted MediaPlayer for media tab tests: it plays nothing, keeps what it was told, and reports
// state changes on the main queue as the libvlc adapter does. The test keeps the script (shared) after
// the tab has taken the player.

#include <memory>
#include <string>
#include <vector>

#include "platform/main_queue.h"
#include "platform/media_player.h"

namespace tovi::media::testing {

struct FakePlayerScript {
  std::optional<platform::MediaItem> media;
  bool playing = false;
  bool canPause = true;  // once media is loaded
  platform::MediaTime time;
  platform::MediaTime length;
  int volume = 100;
  std::vector<std::string> calls;  // "setMedia PATH", "setMedia none", "play", "pause", "setTime MS", ...
  std::function<void(platform::PlayerState)> observer;
  platform::MainQueue* mainQueue = nullptr;
  std::shared_ptr<platform::VideoFrameSink> sink;

  // A state change as the player reports it: later, on the main thread.
  void report(platform::PlayerState state) {
    auto notify = observer;
    if (notify) mainQueue->post([notify, state] { notify(state); });
  }
  // A pause that did not come from the tab (the end of a buffer, another program).
  void pauseElsewhere() {
    playing = false;
    report(platform::PlayerState::paused);
  }
  int count(const std::string& call) const {
    int n = 0;
    for (const std::string& made : calls) n += made == call;
    return n;
  }
};

class FakeMediaPlayer final : public platform::MediaPlayer {
 public:
  explicit FakeMediaPlayer(std::shared_ptr<FakePlayerScript> script) : script_(std::move(script)) {}

  void setVideoSink(std::shared_ptr<platform::VideoFrameSink> sink) override {
    script_->sink = std::move(sink);
  }
  void setStateObserver(std::function<void(platform::PlayerState)> observer) override {
    script_->observer = std::move(observer);
  }
  platform::MediaItem mediaFromPath(const std::string& path) override { return {path, "file://" + path}; }
  void setMedia(std::optional<platform::MediaItem> media) override {
    script_->calls.push_back("setMedia " + (media ? media->path : std::string("none")));
    bool wasPlaying = script_->playing;
    script_->media = std::move(media);
    script_->playing = false;
    script_->time.reset();
    if (wasPlaying || !script_->media) script_->report(platform::PlayerState::stopped);
  }
  std::optional<platform::MediaItem> media() const override { return script_->media; }
  platform::MediaTime length() const override { return script_->media ? script_->length : std::nullopt; }
  void play() override {
    script_->calls.push_back("play");
    if (!script_->media) return;
    script_->playing = true;
    if (!script_->time) script_->time = 0;
    script_->report(platform::PlayerState::playing);
  }
  void pause() override {
    script_->calls.push_back("pause");
    if (!script_->playing) return;
    script_->playing = false;
    script_->report(platform::PlayerState::paused);
  }
  bool canPause() const override { return script_->media && script_->canPause; }
  bool isPlaying() const override { return script_->playing; }
  platform::PlayerState state() const override {
    return script_->playing ? platform::PlayerState::playing : platform::PlayerState::paused;
  }
  platform::MediaTime time() const override { return script_->time; }
  void setTime(std::int64_t milliseconds) override {
    script_->calls.push_back("setTime " + std::to_string(milliseconds));
    script_->time = milliseconds;
  }
  void setPosition(double fraction) override {
    script_->calls.push_back("setPosition " + std::to_string(fraction));
  }
  void setVolume(int volume) override { script_->volume = volume; }
  int volume() const override { return script_->volume; }

 private:
  std::shared_ptr<FakePlayerScript> script_;
};

}  // namespace tovi::media::testing
