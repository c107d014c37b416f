#pragma once
// PHPMedia: the script global "media". It keeps the content layout its tabs live in and makes media
// tabs: "add_tab"([video box item or 0]) gives a `MediaTab` (a player on a video box), "choose_screens"
// arranges the video area in a grid and answers its size as text, "choose_screens_alt"(tab) makes one
// tab large. "operations" is the audio level analysis.
//
//   options.nativeGlobals.push_back({"media", mediaGlobal(services)});
//
// Threads: the functions run on workers; the layout work runs on the main thread while they wait.

#include <functional>
#include <memory>

#include "interpreter/native_global.h"
#include "layout/content_layout.h"
#include "library/desktop_host.h"
#include "library/window_host.h"
#include "platform/activity_monitor.h"
#include "platform/main_queue.h"
#include "platform/media_player.h"
#include "platform/video_view.h"
#include "values/script_object.h"

namespace tovi::media {

struct MediaServices {
  platform::MainQueue* mainQueue = nullptr;
  platform::ActivityMonitor* monitor = nullptr;  // may be null
  std::shared_ptr<library::DesktopHost> desktop;
  std::function<std::unique_ptr<platform::MediaPlayer>()> makePlayer;
  // Main thread: the video view a new tab's player draws into, over its box's tree view.
  std::function<std::shared_ptr<platform::VideoView>(std::shared_ptr<platform::View> treeView)> makeVideoView;
  // Extra windows for "extend_to_window"; null: none.
  std::shared_ptr<library::WindowHost> window;
  // Main thread: the content layout of the window, or null while there is none.
  std::function<std::shared_ptr<layout::ContentLayout>()> contentLayout;
};

class PHPMedia final : public values::PHPScriptObject {
 public:
  explicit PHPMedia(MediaServices services) : services_(std::move(services)) {}
  // "operations", then the three functions, with context as parent context.
  void init(values::PHPScriptFunction& context);

  const MediaServices& services() const { return services_; }
  std::shared_ptr<layout::ContentLayout> contentLayout() const;

 private:
  const MediaServices services_;
};

// The factory of "media" for an interpretation's native globals.
interpreter::NativeGlobalFactory mediaGlobal(MediaServices services);

}  // namespace tovi::media
