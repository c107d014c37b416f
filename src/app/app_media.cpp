/*
 * Installs two hooks on the app options that share one heap-held slot: makeLayout builds the
 * content main layout and stores its content layout in that slot, and adjustGlobals publishes the
 * libvlc media globals with callbacks, one of which reads the slot.
 */
#include "app/app_media.h"

#include <memory>
#include <utility>

#include "app/content_main_layout.h"
#include "media/libvlc_media_global.h"
#include "platform/gtk/gtk_video_view.h"

namespace tovi::app {

void useContentLayoutWithMedia(host::AppOptions& options) {
  // Written and read on the main thread: the layout is made once, before the first program starts.
  auto contentLayout = std::make_shared<std::shared_ptr<layout::ContentLayout>>();
  options.makeLayout = [contentLayout](platform::ViewSystem& views, platform::MainQueue& mainQueue) {
    std::unique_ptr<host::MainLayout> made = makeContentMainLayout(views, mainQueue);
    *contentLayout = contentLayoutOf(*made);
    return made;
  };
  options.adjustGlobals = [contentLayout](std::vector<interpreter::NativeGlobal>& globals,
                                          const library::HostServices& services) {
    // The contentLayout callback reads the slot each time it is called, so it returns the layout
    // makeLayout stored most recently, or null before any layout has been made.
    media::publishLibvlcMedia(
        globals, {.desktop = services.desktop,
                  .wrapVideoView =
                      [](platform::MainQueue& mainQueue,
                         std::shared_ptr<platform::View> treeView) -> std::shared_ptr<platform::VideoView> {
                    return platform::GtkVideoView::create(mainQueue, std::move(treeView));
                  },
                  .window = services.window,
                  .contentLayout = [contentLayout] { return *contentLayout; }});
  };
}

}  // namespace tovi::app
