#pragma once
// ClickVideoView: the video view of a media tab, answering mouse-downs. It wraps the view that paints
// (headless or GTK) and shares its tree view and frame sink. A click on a view in the window calls the
// tab's callback entry 0; with the command key, entry 1 and then the tab is made the large screen.
// A view taken to an extra window (disconnected) controls its player itself: a click pauses or
// resumes, a command-click mutes or restores the sound.
//
//   auto view = ClickVideoView::create(painter);
//   view->setTab(tab, [] { /* make the tab's box the large screen */ });
//   tab->initWithVideoView(view);
//   view->mouseDown(/*commandKey=*/false);   // from the view system's event
//
// Threads: mouseDown, setTab and the disconnected flag's changes on the main thread; setCallbacks
// from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "media/tab_media.h"
#include "platform/video_view.h"

namespace tovi::media {

class ClickVideoView final : public platform::VideoView {
 public:
  static std::shared_ptr<ClickVideoView> create(std::shared_ptr<platform::VideoView> painter);

  // The tab whose player the view controls (weak: the tab owns the view) and what a command-click
  // does after entry 1.
  void setTab(std::weak_ptr<TabMedia> tab, std::function<void()> chooseScreensAlt);
  // Called before the callbacks of a click on a connected view: the page gives up the keyboard.
  void setFocusAway(std::function<void()> focusAway);
  void setCallbacks(std::vector<TabCallback> callbacks);

  bool disconnected() const { return disconnected_; }
  void setDisconnected(bool disconnected) { disconnected_ = disconnected; }

  void mouseDown(bool commandKey);

  const std::shared_ptr<platform::VideoView>& painter() const { return painter_; }

 private:
  explicit ClickVideoView(std::shared_ptr<platform::VideoView> painter);
  void call(std::size_t entry);

  const std::shared_ptr<platform::VideoView> painter_;
  std::weak_ptr<TabMedia> tab_;
  std::function<void()> chooseScreensAlt_;
  std::function<void()> focusAway_;
  bool disconnected_ = false;
  std::mutex callbacksMutex_;
  std::vector<TabCallback> callbacks_;  // protected by callbacksMutex_
};

}  // namespace tovi::media
