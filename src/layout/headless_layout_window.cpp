/*
 * Builds a window with no display: a headless box view of the requested size serves as the content
 * view, and a content layout is created on the same view system and main queue. attach connects
 * the layout to an interpretation and to this window. resize and describeViews then drive a
 * relayout and print the resulting view tree as indented text.
 */
#include "layout/headless_layout_window.h"

#include <utility>
#include <vector>

#include "interpreter/interpretation.h"
#include "values/operators.h"
#include "values/text.h"

namespace tovi::layout {

namespace {

// Uses the script language's own number-to-text conversion, so the dump prints numbers the way
// scripts print them.
std::string numberText(double number) {
  return values::utf16ToUtf8(values::textOf(values::Value::number(number)));
}

const char* kindName(platform::ViewKind kind) {
  switch (kind) {
    case platform::ViewKind::box:
      return "box";
    case platform::ViewKind::video:
      return "video";
    case platform::ViewKind::web:
      return "web";
    case platform::ViewKind::scroll:
      return "scroll";
    case platform::ViewKind::text:
      return "text";
  }
  // Reached only for a kind value outside the listed enumerators.
  return "view";
}

}  // namespace

HeadlessLayoutWindow::HeadlessLayoutWindow(platform::RunLoopMainQueue& mainQueue, double width, double height)
    : views_(&mainQueue) {
  contentView_ = views_.makeBox();
  contentView_->setFrame({0, 0, width, height});
  layout_ = ContentLayout::create(views_, mainQueue);
}

HeadlessLayoutWindow::~HeadlessLayoutWindow() {
  // The boxes and views go before the view system they come from.
  layout_.reset();
  contentView_.reset();
}

void HeadlessLayoutWindow::attach(values::Ref<interpreter::PHPInterpretation> interpretation) {
  layout_->setInterpretation(interpretation);
  layout_->setMainView(contentView_);
  // Started only after the interpretation and the main view are set, so it starts on this content
  // view.
  layout_->start();
  if (interpretation) interpretation->setMainLayoutItem(layout_->windowContainerItem());
  layout_->setWindow(this);
  layout_->setWebViewAbove();
}

void HeadlessLayoutWindow::adoptInterpretation(values::Ref<interpreter::PHPInterpretation> interpretation) {
  layout_->setInterpretation(interpretation);
  if (interpretation) interpretation->setMainLayoutItem(layout_->windowContainerItem());
}

void HeadlessLayoutWindow::resize(double width, double height) {
  // The origin is kept; only the size changes.
  const platform::Rect frame = contentView_->frame();
  contentView_->setFrame({frame.x, frame.y, width, height});
  layout_->recalculateLayout(contentView_->frame());
}

std::string HeadlessLayoutWindow::describeViews() const {
  return describeViewTree(*contentView_);
}

std::string describeViewTree(const platform::View& root) {
  std::string out;
  struct Step {
    const platform::View* view;
    std::size_t depth;
  };
  // An explicit stack replaces recursion, so deep trees do not grow the native stack. Subviews are
  // pushed in reverse, so the first one is popped and printed first. Example: a root with subviews
  // A and B prints root, then A and its whole subtree, then B.
  std::vector<Step> pending{{&root, 0}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    const platform::View& view = *step.view;
    const platform::Rect frame = view.frame();
    out.append(step.depth * 2, ' ');
    out += kindName(view.kind());
    for (double number : {frame.x, frame.y, frame.width, frame.height}) out += ' ' + numberText(number);
    // Alpha 1 is the default and is left out of the line.
    if (view.alpha() != 1) out += " alpha " + numberText(view.alpha());
    if (view.hidden()) out += " hidden";
    out += '\n';
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
      pending.push_back({it->get(), step.depth + 1});
  }
  return out;
}

}  // namespace tovi::layout
