/*
 * Replaces the factory of each native global named "media" with one that builds a media global per
 * interpretation. Each factory uses that interpretation's main queue and monitor, together with
 * the options' desktop, window and content layout. Players are libvlc players created on that main
 * queue. Video views come from the options' wrapper, which gets the same queue.
 */
#include "media/libvlc_media_global.h"

#include <utility>

#include "interpreter/interpretation.h"
#include "media/php_media.h"
#include "platform/vlc/vlc_media_player.h"

namespace tovi::media {

void publishLibvlcMedia(std::vector<interpreter::NativeGlobal>& globals, LibvlcMediaOptions options) {
  for (interpreter::NativeGlobal& global : globals) {
    if (global.name != "media") continue;
    // Options are captured by value, so every later interpretation gets the same hosts.
    global.factory = [options](interpreter::PHPInterpretation& interpretation) {
      platform::MainQueue* mainQueue = interpretation.mainQueue();
      return mediaGlobal(
          {.mainQueue = mainQueue,
           .monitor = interpretation.monitor(),
           .desktop = options.desktop,
           .makePlayer = [mainQueue]() -> std::unique_ptr<platform::MediaPlayer> {
             return platform::VlcMediaPlayer::create(*mainQueue);
           },
           .makeVideoView =
               [mainQueue, wrap = options.wrapVideoView](std::shared_ptr<platform::View> treeView) {
                 return wrap(*mainQueue, std::move(treeView));
               },
           .window = options.window,
           .contentLayout = options.contentLayout})(interpretation);
    };
  }
}

}  // namespace tovi::media
