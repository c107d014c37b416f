#pragma once
// PHPLayoutItem: the script object of one layout box. Scripts define the box ("set_box"), make child
// boxes ("make"), read its frame ("get_result"), list its children's items, raise its view, and
// recalculate or animate the window's layout. Made by the box's `make` on the main thread.
//
// The functions run on workers of the interpretation queue; the box and its views are touched only
// in tasks on the main thread: "set_box", "make", "children", "get_result", "raise_child" and
// "assign_web_view" wait for theirs, "calculate_layout" and "animate" only post. No lock is held across
// a wait. The item holds its box weakly (the tree owns boxes; the box holds its item), and locks it
// only on the main thread, so a box is never released on a worker.

#include <memory>

#include "layout/layout_box.h"
#include "platform/main_queue.h"
#include "values/script_function.h"
#include "values/script_object.h"

namespace tovi::layout {

class PHPLayoutItem final : public values::PHPScriptObject {
 public:
  PHPLayoutItem(std::weak_ptr<LayoutBox> layoutBox, platform::MainQueue& mainQueue);

  // Binds the eight functions, with context (the interpretation's global context) as parent context.
  void init(values::PHPScriptFunction& context);

  // Main thread only: the box, while it lives.
  std::shared_ptr<LayoutBox> box() const { return layoutBox_.lock(); }
  platform::MainQueue& mainQueue() const { return mainQueue_; }

 private:
  const std::weak_ptr<LayoutBox> layoutBox_;
  platform::MainQueue& mainQueue_;
};

// The item a box holds (null before its first `make` or without an interpretation).
values::Ref<PHPLayoutItem> layoutItemOf(const LayoutBox& box);
// Gives the box a new item bound to the context's interpretation.
values::Ref<PHPLayoutItem> makeLayoutItem(LayoutBox& box, platform::MainQueue& mainQueue,
                                          values::PHPScriptFunction& context);

}  // namespace tovi::layout
