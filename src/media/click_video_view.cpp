#include "media/click_video_view.h"

#include <string>
#include <utility>

#include "platform/debug_log.h"

namespace tovi::media {

std::shared_ptr<ClickVideoView> ClickVideoView::create(std::shared_ptr<platform::VideoView> painter) {
  return std::shared_ptr<ClickVideoView>(new ClickVideoView(std::move(painter)));
}

ClickVideoView::ClickVideoView(std::shared_ptr<platform::VideoView> painter)
    : VideoView(painter->view(), painter->frameSink()), painter_(std::move(painter)) {}

void ClickVideoView::setTab(std::weak_ptr<TabMedia> tab, std::function<void()> chooseScreensAlt) {
  tab_ = std::move(tab);
  chooseScreensAlt_ = std::move(chooseScreensAlt);
}

void ClickVideoView::setFocusAway(std::function<void()> focusAway) {
  focusAway_ = std::move(focusAway);
}

void ClickVideoView::setCallbacks(std::vector<TabCallback> callbacks) {
  std::lock_guard lock(callbacksMutex_);
  callbacks_ = std::move(callbacks);
}

void ClickVideoView::mouseDown(bool commandKey) {
  if (disconnected_) {
    // In its own window the view has no page around it: the click controls the player.
    if (std::shared_ptr<TabMedia> tab = tab_.lock()) {
      if (commandKey) {
        tab->toggleAudio();
      } else {
        tab->pausePlayback();
      }
    }
    return;
  }
  // The control tick gives the keyboard back to the page later.
  if (focusAway_) focusAway_();
  if (commandKey) {
    call(1);
    if (chooseScreensAlt_) chooseScreensAlt_();
  } else {
    call(0);
  }
}

void ClickVideoView::call(std::size_t entry) {
  TabCallback callback;
  {
    std::lock_guard lock(callbacksMutex_);
    if (entry < callbacks_.size()) callback = callbacks_[entry];
  }
  // Fewer callbacks than the click needs: nothing to call.
  if (!callback) {
    platform::debugLog("video view: no callback " + std::to_string(entry) + " for the click");
    return;
  }
  callback({});
}

}  // namespace tovi::media
