/*
 * Implements the native functions of a media tab script object and binds them through
 * kTabFunctions. Each function looks up its MediaTab owner and returns 0 when there is none.
 * Player calls go to TabMedia. Layout box and view work is posted to the main queue, or waited for
 * with postAndWait when a result is needed. registerCallback keeps the tab's callback list and
 * hands complete copies to both the video view and TabMedia.
 */
#include "media/media_tab.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "interpreter/interpretation.h"
#include "interpreter/native_binding.h"
#include "media/php_media.h"
#include "media/script_callback.h"
#include "platform/debug_log.h"
#include "text/utf.h"
#include "values/operators.h"

namespace tovi::media {

using interpreter::NativeCall;
using values::PHPScriptFunction;
using values::PlainData;
using values::Ref;
using values::Value;

namespace {

Ref<MediaTab> self(NativeCall& call) {
  return call.ownerAs<MediaTab>();
}

Value zero() {
  return Value::integer(0);
}

// Argument 0 as plain data, its first element while it is a list; nothing when absent.
std::optional<PlainData> firstArgument(NativeCall& call) {
  // A missing argument gives nothing; a list gives its first element (an empty list gives
  // nothing); any other value is returned as plain data.
  if (!call.has(0) || call.interpretation() == nullptr) return std::nullopt;
  PlainData data = call.interpretation()->toJSON(call[0]);
  if (data.is_array()) {
    if (data.empty()) return std::nullopt;
    return PlainData(data[0]);
  }
  return data;
}

// Posts work on the tab's box to the main thread.
void onBox(const Ref<MediaTab>& tab, std::function<void(layout::LayoutBox&)> work) {
  // The task holds its own reference to the tab; if the box has gone by the time it runs, the work
  // is skipped.
  tab->mainQueue().post([tab, work = std::move(work)] {
    if (std::shared_ptr<layout::LayoutBox> box = tab->layoutBox()) work(*box);
  });
}

// The content layout, read on the main thread.
std::shared_ptr<layout::ContentLayout> mainThreadContentLayout(const Ref<MediaTab>& tab) {
  std::shared_ptr<layout::ContentLayout> contentLayout;
  // Blocks the worker until the main thread has read the layout.
  tab->mainQueue().postAndWait([&] { contentLayout = tab->phpMedia()->contentLayout(); });
  return contentLayout;
}

Value extendToWindow(NativeCall& call) {
  Ref<MediaTab> tab = self(call);
  if (!tab || !tab->view() || call.interpretation() == nullptr) return zero();
  const std::shared_ptr<library::WindowHost>& host = tab->phpMedia()->services().window;
  if (!host) {
    call.log("extend_to_window: extra windows are not available; nothing done");
    return zero();
  }
  // Once only: a second call would open an empty window.
  std::shared_ptr<platform::View> view;
  std::shared_ptr<layout::LayoutBox> box;
  // A second call finds the view already disconnected, leaves view null, and returns without
  // opening another window.
  tab->mainQueue().postAndWait([&] {
    if (tab->view()->disconnected()) return;
    tab->view()->setDisconnected(true);
    view = tab->view()->view();
    box = tab->layoutBox();
    // Marks the box as having lost its view before the view moves to the extra window.
    if (box) box->viewDetached = true;
  });
  if (!view) return zero();
  host->addNewWindow(*call.interpretation(), view);
  // Only a box created for this tab is removed from the content layout.
  if (box && tab->ownsBox()) {
    if (std::shared_ptr<layout::ContentLayout> contentLayout = mainThreadContentLayout(tab))
      contentLayout->removeChild(box.get());
  }
  // Hands the last local reference to the main thread, so if it is the final one the box is
  // destroyed there.
  tab->mainQueue().post([box = std::move(box)]() mutable { box.reset(); });
  return zero();
}

Value registerCallback(NativeCall& call) {
  Ref<MediaTab> tab = self(call);
  if (!tab) return zero();
  // Entries keep their positions: a non-function takes its place and is never called.
  PHPScriptFunction* function = call.function(0);
  if (function != nullptr) {
    tab->registerCallback(scriptCallback(Ref<PHPScriptFunction>(function)));
  } else {
    tab->registerCallback([](std::vector<PlainData>) {});
  }
  return zero();
}

Value status(NativeCall& call) {
  Ref<MediaTab> tab = self(call);
  if (!tab) return zero();
  // The flag reaches TabMedia as 1 or 0.
  const bool reset = call.has(0) && call.truth(0);
  // TabMedia waits for the main thread without holding the player lock.
  return call.makeIntoObjects(tab->tabMedia()->status(reset ? 1 : 0));
}

Value statusValue(NativeCall& call) {
  Ref<MediaTab> tab = self(call);
  std::optional<PlainData> record = firstArgument(call);
  if (!tab || !record) return zero();
  tab->tabMedia()->setStatusValues(*record);
  return zero();
}

Value pause(NativeCall& call) {
  if (Ref<MediaTab> tab = self(call)) tab->tabMedia()->pausePlayback();
  return zero();
}

Value play(NativeCall& call) {
  Ref<MediaTab> tab = self(call);
  if (!tab || !call.has(0)) return zero();
  std::string path;
  // An object argument must yield a string as its first plain element; any other argument is read
  // as text and converted from UTF-16 to UTF-8. An empty path plays nothing.
  if (call.object(0) != nullptr) {
    std::optional<PlainData> first = firstArgument(call);
    if (!first || !first->is_string()) return zero();
    path = first->get<std::string>();
  } else {
    path = text::utf16ToUtf8(call.text(0));
  }
  if (path.empty()) return zero();
  tab->tabMedia()->playMedia(path);
  return zero();
}

Value fadeIn(NativeCall& call) {
  if (Ref<MediaTab> tab = self(call)) onBox(tab, [](layout::LayoutBox& box) { box.fade_in(); });
  return zero();
}

Value fadeOut(NativeCall& call) {
  if (Ref<MediaTab> tab = self(call)) onBox(tab, [](layout::LayoutBox& box) { box.fade_out(); });
  return zero();
}

Value fillView(NativeCall& call) {
  if (Ref<MediaTab> tab = self(call)) onBox(tab, [](layout::LayoutBox& box) { box.fillView(); });
  return zero();
}

Value fadeSwitch(NativeCall& call) {
  Ref<MediaTab> tab = self(call);
  // The cast yields null when the argument is not a MediaTab, and the call then does nothing.
  Ref<MediaTab> other(dynamic_cast<MediaTab*>(call.object(0)));
  if (!tab || !other) return zero();
  onBox(tab, [other](layout::LayoutBox& box) {
    // The other tab's box is looked up on the main thread when the task runs.
    std::shared_ptr<layout::LayoutBox> otherBox = other->layoutBox();
    box.fadeSwitch(otherBox.get());
  });
  return zero();
}

Value close(NativeCall& call) {
  Ref<MediaTab> tab = self(call);
  if (!tab) return zero();
  // The player lock is taken inside the main-thread task (closeTab), never while waiting for it.
  tab->mainQueue().postAndWait([&tab] {
    tab->tabMedia()->closeTab();
    std::shared_ptr<layout::LayoutBox> box = tab->layoutBox();
    if (!box) return;
    if (box->mainView) box->mainView->removeFromSuperview();
    if (tab->ownsBox()) {
      if (std::shared_ptr<layout::ContentLayout> contentLayout = tab->phpMedia()->contentLayout())
        contentLayout->removeChild(box.get());
    }
  });
  return zero();
}

Value resetSync(NativeCall& /*call*/) {
  return zero();
}

Value front(NativeCall& call) {
  if (Ref<MediaTab> tab = self(call)) tab->tabMedia()->setAsFront();
  return zero();
}

Value back(NativeCall& call) {
  if (Ref<MediaTab> tab = self(call)) tab->tabMedia()->setAsBack();
  return zero();
}

Value toggleAudio(NativeCall& call) {
  if (Ref<MediaTab> tab = self(call)) tab->tabMedia()->toggleAudio();
  return zero();
}

Value setVolume(NativeCall& call) {
  Ref<MediaTab> tab = self(call);
  if (!tab) return zero();
  const double number = values::numberOf(values::makeIntoNumber(call[0]));
  // Truncates toward zero before conversion, so 42.9 becomes 42 and -3.7 becomes -3.
  tab->tabMedia()->setAudioVolume(interpreter::saturatedInt32(std::trunc(number)));
  return zero();
}

Value getVolume(NativeCall& call) {
  Ref<MediaTab> tab = self(call);
  return Value::integer(tab ? tab->tabMedia()->volumeValue() : 0);
}

Value isPlaying(NativeCall& call) {
  Ref<MediaTab> tab = self(call);
  return Value::integer(tab && tab->tabMedia()->isPlaying() ? 1 : 0);
}

Value time(NativeCall& call) {
  Ref<MediaTab> tab = self(call);
  if (!tab) return zero();
  std::int64_t milliseconds = 0;
  tab->mainQueue().postAndWait([&tab, &milliseconds] {
    const std::shared_ptr<TabMedia>& media = tab->tabMedia();
    std::lock_guard lock(media->playerLock());
    platform::MediaPlayer* player = media->player();
    // Time is read only once the player can pause; a missing value counts as 0.
    if (player != nullptr && player->canPause()) milliseconds = player->time().value_or(0);
  });
  // Negative times are reported as 0.
  return Value::integer(std::max<std::int64_t>(milliseconds, 0));
}

Value totalTime(NativeCall& call) {
  Ref<MediaTab> tab = self(call);
  if (!tab) return zero();
  const std::shared_ptr<TabMedia>& media = tab->tabMedia();
  // Takes the player lock on the worker without waiting for the main thread.
  std::lock_guard lock(media->playerLock());
  platform::MediaPlayer* player = media->player();
  if (player == nullptr || !player->canPause()) return zero();
  return Value::integer(std::max<std::int64_t>(player->length().value_or(0), 0));
}

// Applies a seek on the main thread: a position fraction or milliseconds. A player that cannot pause
// yet (still opening) gets one more try after a moment.
void applySetTime(const Ref<MediaTab>& tab, double value, bool milliseconds, bool retry) {
  const std::shared_ptr<TabMedia>& media = tab->tabMedia();
  {
    std::lock_guard lock(media->playerLock());
    platform::MediaPlayer* player = media->player();
    if (player != nullptr && player->canPause()) {
      if (milliseconds) {
        // Milliseconds below 0 become 0, and a fraction is clamped to [0, 1], so 1.4 seeks to the
        // end.
        player->setTime(static_cast<std::int64_t>(std::max(0.0, value)));
      } else {
        player->setPosition(std::clamp(value, 0.0, 1.0));
      }
      return;
    }
  }
  if (!retry) return;
  // The retry passes false, so there is one retry at most, after kSetTimeRetry.
  tab->mainQueue().startTimer(MediaTab::kSetTimeRetry, platform::TimerRepeat::once,
                              [tab, value, milliseconds] { applySetTime(tab, value, milliseconds, false); });
}

Value setTime(NativeCall& call) {
  Ref<MediaTab> tab = self(call);
  if (!tab || !call.has(0) || call.interpretation() == nullptr) return zero();
  // The argument goes through plain data before its number is taken; NaN and infinities are
  // rejected below.
  const Value plain = call.makeIntoObjects(call.interpretation()->toJSON(call[0]));
  const double value = values::numberOf(values::makeIntoNumber(plain));
  if (!std::isfinite(value)) return zero();
  // A second argument of any value switches from position fraction to milliseconds.
  const bool milliseconds = call.count() >= 2;
  tab->mainQueue().post([tab, value, milliseconds] { applySetTime(tab, value, milliseconds, true); });
  return zero();
}

constexpr interpreter::NativeFunctionEntry kTabFunctions[] = {
    {u"extend_to_window", &extendToWindow},
    {u"register_callback", &registerCallback},
    {u"status", &status},
    {u"status_value", &statusValue},
    {u"pause", &pause},
    {u"play", &play},
    {u"fade_in", &fadeIn},
    {u"fade_out", &fadeOut},
    {u"fill_view", &fillView},
    {u"fade_switch", &fadeSwitch},
    {u"close", &close},
    {u"reset_sync", &resetSync},
    {u"front", &front},
    {u"back", &back},
    {u"toggle_audio", &toggleAudio},
    {u"set_volume", &setVolume},
    {u"get_volume", &getVolume},
    {u"is_playing", &isPlaying},
    {u"time", &time},
    {u"total_time", &totalTime},
    {u"set_time", &setTime},
};

}  // namespace

MediaTab::MediaTab(Ref<PHPMedia> phpMedia, std::shared_ptr<TabMedia> tabMedia,
                   std::shared_ptr<ClickVideoView> view, std::weak_ptr<layout::LayoutBox> layoutBox,
                   bool ownsBox)
    : phpMedia_(std::move(phpMedia)),
      tabMedia_(std::move(tabMedia)),
      view_(std::move(view)),
      layoutBox_(std::move(layoutBox)),
      ownsBox_(ownsBox) {}

MediaTab::~MediaTab() = default;

void MediaTab::init(PHPScriptFunction& context) {
  interpreter::initNativeObject(*this, context);
  interpreter::registerNativeFunctions(*this, kTabFunctions);
}

platform::MainQueue& MediaTab::mainQueue() const {
  return *phpMedia_->services().mainQueue;
}

void MediaTab::registerCallback(TabCallback callback) {
  std::vector<TabCallback> all;
  {
    std::lock_guard lock(callbacksMutex_);
    // The list is copied under the lock, so the view and TabMedia each get the full list in its
    // current order.
    callbacks_.push_back(std::move(callback));
    all = callbacks_;
  }
  // The copies are handed over after callbacksMutex_ is released, so the view's own mutex is never
  // taken while this one is held.
  if (view_) view_->setCallbacks(all);
  tabMedia_->setCallbacks(std::move(all));
}

}  // namespace tovi::media
