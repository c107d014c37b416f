#pragma once
// "media" as the programs of `tovi` and `tovi-script run` see it: tabs playing through libvlc into the
// video views of their boxes. Both replace the library's stand-in "media" (the audio level analysis
// alone) in an interpretation's native globals with this one.
//
//   auto globals = library::nativeGlobals(host);
//   media::publishLibvlcMedia(globals, {.desktop = host.desktop,
//                                        .wrapVideoView = ...,      // GtkVideoView or RecordingVideoView
//                                        .contentLayout = ...});
//
// Each interpretation gets its own "media" over its main queue and activity monitor.

#include <functional>
#include <memory>
#include <vector>

#include "interpreter/native_global.h"
#include "layout/content_layout.h"
#include "library/desktop_host.h"
#include "library/window_host.h"
#include "platform/main_queue.h"
#include "platform/video_view.h"
#include "platform/views.h"

namespace tovi::media {

struct LibvlcMediaOptions {
  std::shared_ptr<library::DesktopHost> desktop;
  // Main thread: the video view of a tab, painting into its box's tree view.
  std::function<std::shared_ptr<platform::VideoView>(platform::MainQueue& mainQueue,
                                                     std::shared_ptr<platform::View> treeView)>
      wrapVideoView;
  // Extra windows for "extend_to_window"; null: none.
  std::shared_ptr<library::WindowHost> window;
  // Main thread: the window's content layout, or null while there is none.
  std::function<std::shared_ptr<layout::ContentLayout>()> contentLayout;
};

// Replaces the factory of the global named "media" in `globals`.
void publishLibvlcMedia(std::vector<interpreter::NativeGlobal>& globals, LibvlcMediaOptions options);

}  // namespace tovi::media
