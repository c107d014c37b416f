/*
 * Builds the script global "media" and its three native functions, each of which reaches the
 * layout through the services it was created with. Script calls run on workers and hand each touch
 * of boxes and layouts to the main queue with postAndWait, reading the results back through
 * captured locals. add_tab either takes a video box the script names or makes a new one in the
 * content layout. On the main thread it then builds a TabMedia and a ClickVideoView over the box's
 * main view, whose click enlarges that box, and wraps them in a MediaTab script object.
 */
#include "media/php_media.h"

#include <string>
#include <utility>

#include "interpreter/interpretation.h"
#include "interpreter/native_binding.h"
#include "layout/layout_item.h"
#include "library/video_operations.h"
#include "media/click_video_view.h"
#include "media/media_tab.h"
#include "media/tab_media.h"

namespace tovi::media {

using interpreter::NativeCall;
using interpreter::nullText;
using values::PHPScriptFunction;
using values::Ref;
using values::Value;

namespace {

// The PHPMedia a native function was called on; each of the three functions checks it for null
// before use.
Ref<PHPMedia> self(NativeCall& call) {
  return call.ownerAs<PHPMedia>();
}

// The box a creation argument names: a layout item of a video box. Null with a reason otherwise.
std::shared_ptr<layout::LayoutBox> givenVideoBox(NativeCall& call, platform::MainQueue& mainQueue,
                                                 std::string& refusal) {
  // The dynamic_cast accepts only a PHPLayoutItem; any other object becomes null and is refused.
  auto* item = dynamic_cast<layout::PHPLayoutItem*>(call.object(0));
  if (item == nullptr) {
    refusal = "add_tab: the argument is neither 0 nor a layout item; no tab";
    return nullptr;
  }
  std::shared_ptr<layout::LayoutBox> box;
  // The box and its flags are read on the main thread, and refusal is written inside the lambda,
  // so the caller reads it only after postAndWait has returned.
  mainQueue.postAndWait([&] {
    box = item->box();
    if (!box) {
      refusal = "add_tab: the layout item's box is gone; no tab";
    } else if (!box->isVideoView || !box->mainView) {
      // A player needs a video view; an ordinary box cannot show one.
      refusal = "add_tab: the layout item is not a video box; no tab";
      // Reset so that a non-null result always means a usable video box; the caller treats null as
      // a refusal.
      box.reset();
    }
  });
  return box;
}

Value addTab(NativeCall& call) {
  Ref<PHPMedia> media = self(call);
  if (!media || call.interpretation() == nullptr) return Value::undefined();
  const MediaServices& services = media->services();
  platform::MainQueue& mainQueue = *services.mainQueue;

  // 0 (or nothing) asks for a new box in the video area; anything else must be a video box's item.
  const bool given = call.has(0) && call.object(0) != nullptr;
  // Three cases: no argument or a falsy value such as 0 asks for a new box; an object goes to
  // givenVideoBox; a truthy non-object, such as 1, is refused here with the same text
  // givenVideoBox uses.
  if (!given && call.has(0) && call.truth(0)) {
    call.log("add_tab: the argument is neither 0 nor a layout item; no tab");
    return Value::undefined();
  }
  std::shared_ptr<layout::LayoutBox> box;
  if (given) {
    std::string refusal;
    box = givenVideoBox(call, mainQueue, refusal);
    if (!box) {
      call.log(refusal);
      return Value::undefined();
    }
  } else {
    std::shared_ptr<layout::ContentLayout> contentLayout;
    // Layout and box are made on the main thread; without a content layout the box stays null,
    // which the check below reports as having no window.
    mainQueue.postAndWait([&] {
      contentLayout = media->contentLayout();
      if (!contentLayout) return;
      box = std::make_shared<layout::LayoutBox>(contentLayout->context());
      box->isVideoView = true;
    });
    if (!box) {
      call.log("add_tab: there is no window to show a tab in; no tab");
      return Value::undefined();
    }
    // The new box is added to the video area after the wait returns, through the layout captured
    // on the main thread.
    contentLayout->addVideoViewLayout(box);
  }

  std::shared_ptr<TabMedia> tab;
  std::shared_ptr<ClickVideoView> view;
  // Tab and view are built in one main-thread step. The click handler holds the box weakly, so it
  // does not keep a removed box alive. It also looks the content layout up again at click time, so
  // it acts on the window's layout as it is then.
  mainQueue.postAndWait([&] {
    tab = TabMedia::create({.mainQueue = services.mainQueue,
                            .monitor = services.monitor,
                            .desktop = services.desktop,
                            .makePlayer = services.makePlayer,
                            .isReadable = {}});
    // The interpretation is set before the video view is attached.
    tab->setInterpretation(call.interpretation());
    std::shared_ptr<platform::VideoView> painter = services.makeVideoView(box->mainView);
    view = ClickVideoView::create(std::move(painter));
    std::weak_ptr<layout::LayoutBox> weakBox = box;
    view->setTab(tab, [contentLayout = services.contentLayout, weakBox] {
      std::shared_ptr<layout::LayoutBox> box = weakBox.lock();
      std::shared_ptr<layout::ContentLayout> layout = contentLayout ? contentLayout() : nullptr;
      if (box && layout) layout->chooseScreensAlt(box.get());
    });
    // Last, because it creates the player and attaches the view's frame sink, so the view must
    // already exist.
    tab->initWithVideoView(view);
  });
  // The last argument is true exactly when the box was created here rather than given by the
  // script.
  Ref<MediaTab> mediaTab = values::make<MediaTab>(media, tab, view, box, !given);
  mediaTab->init(*call.interpretation()->globalContext());
  // The box is released on the main thread, where its views live.
  mainQueue.post([box = std::move(box)]() mutable { box.reset(); });
  return Value::object(mediaTab.get());
}

// Answers the grid size as decimal text: 2 when there is no PHPMedia or no content layout,
// otherwise what the layout's chooseScreens returns, called after the wait.
Value chooseScreens(NativeCall& call) {
  Ref<PHPMedia> media = self(call);
  int k = 2;
  if (media) {
    std::shared_ptr<layout::ContentLayout> contentLayout;
    media->services().mainQueue->postAndWait([&] { contentLayout = media->contentLayout(); });
    if (contentLayout) k = contentLayout->chooseScreens();
  }
  const std::string digits = std::to_string(k);
  // The digits are ASCII, so widening each char gives the UTF-16 text; 4 becomes u"4".
  return Value::text(std::u16string(digits.begin(), digits.end()));
}

// Enlarges the given tab's box. It answers 0 in every case, also when the receiver or the MediaTab
// argument is missing or the layout or box is gone.
Value chooseScreensAlt(NativeCall& call) {
  Ref<PHPMedia> media = self(call);
  auto* tab = dynamic_cast<MediaTab*>(call.object(0));
  if (!media || tab == nullptr) return Value::integer(0);
  media->services().mainQueue->postAndWait([&] {
    std::shared_ptr<layout::ContentLayout> contentLayout = media->contentLayout();
    std::shared_ptr<layout::LayoutBox> box = tab->layoutBox();
    if (contentLayout && box) contentLayout->chooseScreensAlt(box.get());
  });
  return Value::integer(0);
}

// The script names that registerNativeFunctions binds in init.
constexpr interpreter::NativeFunctionEntry kMediaFunctions[] = {
    {u"add_tab", &addTab},
    {u"choose_screens", &chooseScreens},
    {u"choose_screens_alt", &chooseScreensAlt},
};

}  // namespace

// The object is set up first, then the "operations" member initialized with the same context, then
// the three functions.
void PHPMedia::init(PHPScriptFunction& context) {
  interpreter::initNativeObject(*this, context);
  auto operations = values::make<library::PHPVideoOperations>();
  operations->init(context);
  interpreter::registerNativeMember(*this, u"operations", std::move(operations));
  interpreter::registerNativeFunctions(*this, kMediaFunctions);
}

std::shared_ptr<layout::ContentLayout> PHPMedia::contentLayout() const {
  // Null both when no contentLayout function was supplied and when it returns null.
  return services_.contentLayout ? services_.contentLayout() : nullptr;
}

// The services are moved into the factory and copied into each PHPMedia it makes, so one factory
// can serve many interpretations.
interpreter::NativeGlobalFactory mediaGlobal(MediaServices services) {
  return [services = std::move(services)](
             interpreter::PHPInterpretation& interpretation) -> Ref<values::PHPScriptObject> {
    Ref<PHPMedia> media = values::make<PHPMedia>(services);
    media->init(*interpretation.globalContext());
    return media;
  };
}

}  // namespace tovi::media
