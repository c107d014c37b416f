/*
 * Binds the eight script functions of a layout item and links a box to its item. Each function
 * runs on an interpretation worker. It resolves its item and converts script arguments to plain
 * data there, then posts a task to the main queue that locks the box and touches it. "set_box",
 * "make", "children", "get_result", "raise_child" and "assign_web_view" wait for that task;
 * "calculate_layout" and "animate" return at once. A box keeps its item behind an untyped holder,
 * which makeLayoutItem fills and layoutItemOf reads back.
 */
#include "layout/layout_item.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "interpreter/calls.h"
#include "interpreter/interpretation.h"
#include "interpreter/native_binding.h"
#include "layout/content_layout.h"
#include "values/operators.h"

namespace tovi::layout {

using interpreter::NativeCall;
using interpreter::nullText;
using values::PHPScriptFunction;
using values::Ref;
using values::Value;

namespace {

// What a box holds for its item: the box's storage is untyped so boxes build without the binding.
struct ItemHolder {
  Ref<PHPLayoutItem> item;
};

Ref<PHPLayoutItem> self(NativeCall& call) {
  return call.ownerAs<PHPLayoutItem>();
}

PlainData plainArgument(NativeCall& call, std::size_t index) {
  // A missing argument or interpretation gives an empty object, so "set_box" without one resets
  // the box to its defaults.
  if (!call.has(index) || call.interpretation() == nullptr) return PlainData::object();
  return call.interpretation()->toJSON(call[index]);
}

Value setBox(NativeCall& call) {
  Ref<PHPLayoutItem> item = self(call);
  if (!item) return nullText();
  const PlainData definition = plainArgument(call, 0);
  // Capturing locals by reference works only because postAndWait returns after the task has run.
  item->mainQueue().postAndWait([&item, &definition] {
    if (std::shared_ptr<LayoutBox> box = item->box()) box->setBox(definition);
  });
  return nullText();
}

Value calculateLayout(NativeCall& call) {
  Ref<PHPLayoutItem> item = self(call);
  if (!item) return nullText();
  // The item is captured by value: post does not wait, and the Ref keeps the item alive until the
  // task runs.
  item->mainQueue().post([item] {
    if (std::shared_ptr<LayoutBox> box = item->box()) box->recalculateLayout();
  });
  return nullText();
}

Value children(NativeCall& call) {
  Ref<PHPLayoutItem> item = self(call);
  std::vector<Value> items;
  if (item) {
    item->mainQueue().postAndWait([&item, &items] {
      std::shared_ptr<LayoutBox> box = item->box();
      if (!box) return;
      for (const std::shared_ptr<LayoutBox>& child : box->children) {
        if (Ref<PHPLayoutItem> childItem = layoutItemOf(*child))
          items.push_back(Value::object(childItem.get()));
      }
    });
  }
  return call.newList(std::move(items));
}

Value raiseChild(NativeCall& call) {
  Ref<PHPLayoutItem> item = self(call);
  if (!item) return nullText();
  item->mainQueue().postAndWait([&item] {
    std::shared_ptr<LayoutBox> box = item->box();
    if (!box || box->parent == nullptr) return;
    // A scrolling box shows through its scroll view, which is what sits among the siblings.
    const std::shared_ptr<platform::View>& outer = box->scrollView ? box->scrollView : box->mainView;
    // Adding the view again to its own superview raises it among its siblings.
    if (outer && outer->superview() != nullptr) outer->superview()->addSubview(outer);
  });
  return nullText();
}

Value make(NativeCall& call) {
  Ref<PHPLayoutItem> item = self(call);
  if (!item) return nullText();
  const PlainData definition = plainArgument(call, 1);
  // Any third argument, whatever its value, makes a video box; the definition is argument 1.
  const bool video = call.count() > 2;
  Ref<PHPLayoutItem> made;
  item->mainQueue().postAndWait([&] {
    std::shared_ptr<LayoutBox> parent = item->box();
    if (!parent) return;
    auto box = std::make_shared<LayoutBox>(parent->contentLayout);
    box->isVideoView = video;  // before the definition, which leaves it alone
    box->setBox(definition);
    parent->addChildren({box});
    // An owning content layout builds the new box's views; without one, the box builds them into
    // the parent's view, and only if the parent has one.
    if (ContentLayout* layout = parent->contentLayout->owner) {
      layout->makeLayout(*box);
    } else if (parent->mainView) {
      parent->mainView->addSubview(box->make());
    }
    // Stays null when the parent box is gone or no item was made, and the script then gets null.
    made = layoutItemOf(*box);
  });
  if (!made) return nullText();
  return Value::object(made.get());
}

Value getResult(NativeCall& call) {
  Ref<PHPLayoutItem> item = self(call);
  Rect frame{};
  if (item) {
    item->mainQueue().postAndWait([&item, &frame] {
      if (std::shared_ptr<LayoutBox> box = item->box()) frame = box->getResultValues(true);
    });
  }
  // When the box is gone the frame stays zeroed, so the script reads position (0, 0) and size 0 by
  // 0.
  PlainData result = {{"position", {{"x", frame.x}, {"y", frame.y}}},
                      {"size", {{"width", frame.width}, {"height", frame.height}}}};
  return call.makeIntoObjects(result);
}

Value assignWebView(NativeCall& call) {
  Ref<PHPLayoutItem> item = self(call);
  const double number = call.number(0);
  if (!item || call.interpretation() == nullptr) return nullText();
  std::shared_ptr<platform::View> host;
  WebViewAssigner assigner;
  item->mainQueue().postAndWait([&item, &host, &assigner] {
    std::shared_ptr<LayoutBox> box = item->box();
    if (!box) return;
    host = box->mainView;
    if (ContentLayout* layout = box->contentLayout->owner) assigner = layout->webViewAssigner();
  });
  // A missing assigner is logged, while a missing host view returns null silently.
  if (!assigner) {
    call.log("assign_web_view: script web views need the application window; NULL");
    return nullText();
  }
  if (!host) return nullText();
  // The assigner does its work on the main thread; no task of ours is waited on meanwhile.
  return assigner(*call.interpretation(), std::move(host), number);
}

// The timing curve of "animate": four numbers, else linear.
std::array<double, 4> easingOf(const PlainData& easing) {
  // For example [0.25, 0.1, 0.25, 1] is used as given, while [1, "a", 0, 1] or a three-number list
  // falls back to linear.
  if (easing.is_array() && easing.size() == 4) {
    std::array<double, 4> points{};
    bool numbers = true;
    for (std::size_t i = 0; i < 4; ++i) {
      if (!easing[i].is_number()) {
        numbers = false;
        break;
      }
      points[i] = easing[i].get<double>();
    }
    if (numbers) return points;
  }
  return {0, 0, 1, 1};
}

Value animate(NativeCall& call) {
  Ref<PHPLayoutItem> item = self(call);
  if (!item) return nullText();
  double duration = call.has(0) ? values::numberOf(call[0]) : 0;
  // NaN, infinite or negative durations become 0.
  if (!std::isfinite(duration) || duration < 0) duration = 0;
  const std::array<double, 4> easing = easingOf(plainArgument(call, 1));
  Ref<PHPScriptFunction> callback;
  // The callback is argument 3; with fewer than four arguments, none runs.
  if (call.count() >= 4) callback = Ref<PHPScriptFunction>(call.function(3));
  item->mainQueue().post([item, duration, easing, callback] {
    std::vector<LayoutCallback> callbacks;
    if (callback) callbacks.emplace_back([callback] { interpreter::callCallback(callback, {}); });
    std::shared_ptr<LayoutBox> box = item->box();
    ContentLayout* layout = box ? box->contentLayout->owner : nullptr;
    // The whole tree of the owning layout is recalculated from its root; without an owner, the box
    // itself serves as root.
    std::shared_ptr<LayoutBox> root = layout ? std::shared_ptr<LayoutBox>(layout->rootLayoutBox) : box;
    if (!root) {
      // Nothing left to move; the script still hears that the animation is over.
      for (const LayoutCallback& run : callbacks) run();
      return;
    }
    std::vector<std::shared_ptr<LayoutBox>> marked;
    // The box is marked so it loses its mark once the animation ends, before the callback runs.
    if (box) marked.push_back(box);
    root->recalculateLayout(true, duration, easing[0], easing[1], easing[2], easing[3], std::move(callbacks),
                            marked);
  });
  return nullText();
}

constexpr interpreter::NativeFunctionEntry kItemFunctions[] = {
    {u"set_box", &setBox},
    {u"calculate_layout", &calculateLayout},
    {u"children", &children},
    {u"raise_child", &raiseChild},
    {u"make", &make},
    {u"get_result", &getResult},
    {u"assign_web_view", &assignWebView},
    {u"animate", &animate},
};

}  // namespace

PHPLayoutItem::PHPLayoutItem(std::weak_ptr<LayoutBox> layoutBox, platform::MainQueue& mainQueue)
    : layoutBox_(std::move(layoutBox)), mainQueue_(mainQueue) {}

void PHPLayoutItem::init(PHPScriptFunction& context) {
  interpreter::initNativeObject(*this, context);
  interpreter::registerNativeFunctions(*this, kItemFunctions);
}

Ref<PHPLayoutItem> layoutItemOf(const LayoutBox& box) {
  if (!box.layoutItem) return nullptr;
  // The static_cast holds only because layoutItem is set solely by makeLayoutItem, with an
  // ItemHolder.
  return static_cast<const ItemHolder*>(box.layoutItem.get())->item;
}

Ref<PHPLayoutItem> makeLayoutItem(LayoutBox& box, platform::MainQueue& mainQueue,
                                  PHPScriptFunction& context) {
  // The item holds the box weakly; weak_from_this is empty unless the box is owned by a
  // shared_ptr, and box() then returns null.
  Ref<PHPLayoutItem> item = values::make<PHPLayoutItem>(box.weak_from_this(), mainQueue);
  item->init(context);
  box.layoutItem = std::make_shared<ItemHolder>(ItemHolder{item});
  return item;
}

}  // namespace tovi::layout
