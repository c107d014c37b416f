#pragma once
// MediaTab: the script object of one media tab, a `TabMedia` on a video box of the content layout.
// Its functions play, pause, report and apply status records, fade and fill the box, and close the tab.
//
// Threads: the functions run on workers. Player operations take the tab's player lock, never across a
// wait for the main thread: what needs both ("time", "close") takes the lock inside the main-thread
// task. View work is posted, or waited for where a result is needed.

#include <memory>
#include <vector>

#include "layout/layout_box.h"
#include "media/click_video_view.h"
#include "media/tab_media.h"
#include "values/script_function.h"
#include "values/script_object.h"

namespace tovi::media {

class PHPMedia;

class MediaTab final : public values::PHPScriptObject {
 public:
  static constexpr std::chrono::milliseconds kSetTimeRetry{500};

  // ownsBox: the box was made for the tab in the video area (the creation argument was 0), so closing
  // the tab takes it out again.
  MediaTab(values::Ref<PHPMedia> phpMedia, std::shared_ptr<TabMedia> tabMedia,
           std::shared_ptr<ClickVideoView> view, std::weak_ptr<layout::LayoutBox> layoutBox, bool ownsBox);
  ~MediaTab() override;
  void init(values::PHPScriptFunction& context);

  const values::Ref<PHPMedia>& phpMedia() const { return phpMedia_; }
  const std::shared_ptr<TabMedia>& tabMedia() const { return tabMedia_; }
  // The tab's video view; its disconnected flag is the main thread's.
  const std::shared_ptr<ClickVideoView>& view() const { return view_; }
  // Main thread only: the box, while it lives.
  std::shared_ptr<layout::LayoutBox> layoutBox() const { return layoutBox_.lock(); }
  bool ownsBox() const { return ownsBox_; }
  platform::MainQueue& mainQueue() const;

  // Appends a callback and hands the whole list to the player's tab and the view.
  void registerCallback(TabCallback callback);

 private:
  const values::Ref<PHPMedia> phpMedia_;
  const std::shared_ptr<TabMedia> tabMedia_;
  const std::shared_ptr<ClickVideoView> view_;
  const std::weak_ptr<layout::LayoutBox> layoutBox_;
  const bool ownsBox_;
  std::mutex callbacksMutex_;
  std::vector<TabCallback> callbacks_;
};

}  // namespace tovi::media
