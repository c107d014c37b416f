/*
 * Computes frames for a tree of layout boxes from script-supplied definitions, and builds, resizes
 * and animates the platform views for them. setBox reads a plain-data definition into fields, and
 * addChildren links boxes into a tree with parent pointers and index hints. The get measures
 * compute size and position lazily and cache each value in a calculated field, where −1 means not
 * yet known. A measure may ask its parent, previous sibling or children, so a Computing guard
 * breaks cycles, and the prime helpers precompute long chains front to back. make builds views;
 * applyFrames, recalculateLayout, transform and fade_to set or animate them.
 */
#include "layout/layout_box.h"

#include <algorithm>
#include <cmath>

#include "interpreter/native_binding.h"
#include "layout/content_layout.h"
#include "text/utf.h"
#include "values/operators.h"

namespace tovi::layout {

using platform::View;

namespace {

// Flows and ancestor chains shorter than this are measured by plain recursion, in the order the
// rules ask; longer ones are measured front to back first, so the native stack stays flat.
constexpr std::size_t kRecursionLimit = 256;

// Numbers pass through and booleans become 1 or 0; anything else is converted as the script
// language converts values to numbers.
double numberOf(const PlainData& item) {
  if (item.is_number()) return item.get<double>();
  if (item.is_boolean()) return item.get<bool>() ? 1 : 0;
  return values::numberOf(values::makeIntoObjects(item));
}

std::int32_t integerOf(const PlainData& item) {
  return interpreter::saturatedInt32(numberOf(item));
}

// Entries 0 to 3 of a list; missing entries are −1 (false for types).
std::optional<std::array<double, 4>> numberList(const PlainData& list) {
  if (!list.is_array()) return std::nullopt;
  // −1 marks an entry as unset, and correction and the compute methods treat it as absent.
  // Example: [10, 20] gives {10, 20, −1, −1}.
  std::array<double, 4> out{-1, -1, -1, -1};
  for (std::size_t i = 0; i < 4 && i < list.size(); ++i) out[i] = numberOf(list[i]);
  return out;
}

std::optional<std::array<bool, 4>> booleanList(const PlainData& list) {
  if (!list.is_array()) return std::nullopt;
  std::array<bool, 4> out{false, false, false, false};
  // Any nonzero number counts as true.
  for (std::size_t i = 0; i < 4 && i < list.size(); ++i) out[i] = numberOf(list[i]) != 0;
  return out;
}

std::string textOf(const PlainData& item) {
  if (item.is_string()) return item.get<std::string>();
  return text::utf16ToUtf8(values::textOf(values::makeIntoObjects(item)));
}

double finiteOrZero(double value) {
  return std::isfinite(value) ? value : 0;
}

Rect atOrigin(Rect frame) {
  frame.x = 0;
  frame.y = 0;
  return frame;
}

}  // namespace

// Turns any rectangle into a usable view frame: non-finite parts become 0, and negative sizes
// become 0. Example: {NaN, 5, −3, inf} gives {0, 5, 0, 0}.
Rect viewFrame(Rect frame) {
  return {finiteOrZero(frame.x), finiteOrZero(frame.y), std::max(0.0, finiteOrZero(frame.width)),
          std::max(0.0, finiteOrZero(frame.height))};
}

// Marks a measurement as being computed for as long as it lives.
class LayoutBox::Computing {
 public:
  // Each measure has its own bit, so width and the two height variants can be in progress at once
  // without being mistaken for cycles. measurementsComputed counts every computation started.
  Computing(LayoutBox& box, Measure measure) : box_(box), bit_(1u << static_cast<unsigned>(measure)) {
    box_.computing_ |= bit_;
    ++box_.measurementsComputed;
  }
  // The destructor clears the bit even when the compute call is left by an exception.
  ~Computing() { box_.computing_ &= ~bit_; }
  Computing(const Computing&) = delete;
  Computing& operator=(const Computing&) = delete;

 private:
  LayoutBox& box_;
  const unsigned bit_;
};

LayoutBox::LayoutBox(std::shared_ptr<LayoutContext> context) : contentLayout(std::move(context)) {}

LayoutBox::~LayoutBox() {
  // A deep tree is released level by level here instead of by one destructor call per level.
  std::vector<std::shared_ptr<LayoutBox>> pending = std::move(children);
  // Children whose parent pointer still names this box lose it, so they never point at a destroyed
  // box.
  for (const auto& child : pending) {
    if (child && child->parent == this) child->parent = nullptr;
  }
  while (!pending.empty()) {
    std::shared_ptr<LayoutBox> box = std::move(pending.back());
    pending.pop_back();
    // A box is unrolled only when the queue holds its last reference: its children move into the
    // queue, so its own destructor finds none. A box still owned elsewhere keeps its subtree.
    if (box && box.use_count() == 1) {
      for (auto& child : box->children) pending.push_back(std::move(child));
      box->children.clear();
    }
  }
}

// ---- Definition ----

void LayoutBox::setBox(const PlainData& definition) {
  // Scalar fields return to their defaults before reading, so a key missing from a new definition
  // does not keep its old value. The rectangle lists and stringContent are changed only when their
  // keys are present.
  resetCalculatedValues();
  setWidth = -1;
  setHeight = -1;
  orientation = true;
  overflow = 0;
  widthType = 0;
  heightType = 0;
  display = true;
  horizontalAlignment = 0;
  verticalAlignment = 0;
  isAnimated = false;
  // A definition that is not an object leaves all the defaults in place.
  if (!definition.is_object()) return;
  auto find = [&definition](const char* key) -> const PlainData* {
    auto found = definition.find(key);
    return found == definition.end() ? nullptr : &*found;
  };
  if (const PlainData* value = find("set_height")) setHeight = numberOf(*value);
  if (const PlainData* value = find("set_width")) setWidth = numberOf(*value);
  // A value of 1 makes the children flow side by side (orientation false). Any other value,
  // including 0, stacks them top to bottom.
  if (const PlainData* value = find("orientation")) orientation = integerOf(*value) != 1;
  if (const PlainData* value = find("overflow")) overflow = integerOf(*value);
  // Only 0 takes a box out of the flow; other boxes skip it as a predecessor.
  if (const PlainData* value = find("display")) display = integerOf(*value) != 0;
  if (const PlainData* value = find("width_type")) widthType = integerOf(*value);
  if (const PlainData* value = find("height_type")) heightType = integerOf(*value);
  if (const PlainData* value = find("horizontal_alignment")) horizontalAlignment = integerOf(*value);
  if (const PlainData* value = find("vertical_alignment")) verticalAlignment = integerOf(*value);
  if (const PlainData* value = find("set_rectangle")) {
    // A value that is not a list leaves the previous list in place.
    if (auto list = numberList(*value)) setRectangle = list;
  }
  if (const PlainData* value = find("rectangle_type")) {
    if (auto list = booleanList(*value)) rectangleType = list;
  }
  if (const PlainData* value = find("rectangle_addition")) {
    if (auto list = numberList(*value)) rectangleAddition = list;
  }
  if (const PlainData* value = find("rectangle_subtraction")) {
    if (auto list = numberList(*value)) rectangleSubtraction = list;
  }
  if (const PlainData* value = find("string_content")) {
    stringContent = textOf(*value);
    updateTextField();
  }
}

// A text given after the views were built shows at once.
void LayoutBox::updateTextField() {
  // Video boxes never get a text field. Without a main view, the text waits for make.
  if (!stringContent || !mainView || isVideoView) return;
  if (!textField) {
    textField = views().makeText();
    // A newly made field covers the main view's bounds at the origin.
    textField->setFrame(atOrigin(mainView->frame()));
    mainView->addSubview(textField);
  }
  textField->setText(*stringContent);
}

// ---- Tree ----

void LayoutBox::addChildren(const std::vector<std::shared_ptr<LayoutBox>>& boxes) {
  for (const std::shared_ptr<LayoutBox>& box : boxes) {
    if (!box) continue;
    // A box is never made its own child.
    if (box.get() == this) continue;
    // Only a box with children can be an ancestor; a leaf needs no walk up a deep tree.
    bool cycle = false;
    if (!box->children.empty()) {
      // Walks up from this box; adding one of its ancestors as a child would form a loop.
      for (const LayoutBox* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent) {
        if (ancestor == box.get()) {
          cycle = true;
          break;
        }
      }
    }
    if (cycle) continue;
    std::shared_ptr<LayoutBox> keep = box;
    // keep holds a reference, so the removal from the old parent cannot free the box. Afterwards
    // the box sits in exactly one children list.
    if (keep->parent != nullptr) keep->parent->removeChild(keep.get());
    keep->parent = this;
    // The index hint lets indexOfChild answer in constant time while the order is unchanged.
    keep->indexHint_ = children.size();
    children.push_back(std::move(keep));
  }
}

void LayoutBox::removeChild(const LayoutBox* box) {
  const std::size_t index = indexOfChild(box);
  if (index == children.size()) return;
  std::shared_ptr<LayoutBox> removed = std::move(children[index]);
  children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
  // Clears the parent pointer only if it still names this box.
  if (removed->parent == this) removed->parent = nullptr;
}

// Rewrites every child's parent pointer and index hint from the current order of children.
void LayoutBox::setParentForChildren() {
  for (std::size_t i = 0; i < children.size(); ++i) {
    children[i]->parent = this;
    children[i]->indexHint_ = i;
  }
}

std::size_t LayoutBox::indexOfChild(const LayoutBox* child) const {
  if (child == nullptr) return children.size();
  // The cached index is checked before use, because children may have been inserted or erased
  // since it was stored. On a miss, a linear search refreshes it. An unknown child returns
  // children.size(), the value callers test for.
  const std::size_t hint = child->indexHint_;
  if (hint < children.size() && children[hint].get() == child) return hint;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].get() == child) {
      child->indexHint_ = i;
      return i;
    }
  }
  return children.size();
}

LayoutBox* LayoutBox::getPreviousElement(const LayoutBox* child) const {
  std::size_t index = indexOfChild(child);
  if (index == children.size()) return nullptr;
  // Skips children whose display is false. Example: for children A (shown), B (hidden) and C, the
  // previous element of C is A.
  while (index > 0) {
    --index;
    if (children[index]->display) return children[index].get();
  }
  return nullptr;
}

std::size_t LayoutBox::getRemainingChildrenCount(const LayoutBox* child) const {
  const std::size_t index = indexOfChild(child);
  // Example: with 5 children and the child at index 1, 3 remain; an unknown child gives 0.
  return index == children.size() ? 0 : children.size() - index - 1;
}

// ---- Measurement ----

double LayoutBox::getWidth() {
  // A result of −1 is never cached, so the next call computes it again.
  if (calculatedWidth != -1) return calculatedWidth;
  // Asked again while being computed: a cycle in the definition. The inner caller gets 0.
  if (inProgress(Measure::width)) return 0;
  double value;
  {
    Computing mark(*this, Measure::width);
    value = computeWidth();
  }
  if (value != -1) calculatedWidth = value;
  return calculatedWidth;
}

double LayoutBox::getHeight(bool forScroll) {
  if (calculatedHeight != -1) return calculatedHeight;
  const Measure measure = forScroll ? Measure::heightScroll : Measure::heightPlain;
  // The scroll and plain heights are guarded by separate bits but share calculatedHeight.
  if (inProgress(measure)) return 0;
  double value;
  {
    Computing mark(*this, measure);
    value = computeHeight(forScroll);
  }
  if (value != -1) calculatedHeight = value;
  return calculatedHeight;
}

double LayoutBox::getHorizontalPosition() {
  if (calculatedHorizontalPosition != -1) return calculatedHorizontalPosition;
  if (inProgress(Measure::x)) return 0;
  double value;
  {
    Computing mark(*this, Measure::x);
    value = computeHorizontalPosition();
  }
  if (value != -1) calculatedHorizontalPosition = value;
  return calculatedHorizontalPosition;
}

double LayoutBox::getVerticalPosition() {
  if (calculatedVerticalPosition != -1) return calculatedVerticalPosition;
  if (inProgress(Measure::y)) return 0;
  double value;
  {
    Computing mark(*this, Measure::y);
    value = computeVerticalPosition();
  }
  if (value != -1) calculatedVerticalPosition = value;
  return calculatedVerticalPosition;
}

double LayoutBox::getHorizontalEnd() {
  return getHorizontalPosition() + getWidth();
}

double LayoutBox::getVerticalEnd() {
  return getVerticalPosition() + getHeight(false);
}

double LayoutBox::parentWidth() {
  // A box without a parent measures against 0.
  return parent != nullptr ? parent->getWidth() : 0;
}

double LayoutBox::parentHeight() {
  return parent != nullptr ? parent->getHeight(false) : 0;
}

namespace {

// The correction of entry i: the entry when the list is present and the entry is not −1, else 0.
double correction(const std::optional<std::array<double, 4>>& list, std::size_t i) {
  return list && (*list)[i] != -1 ? (*list)[i] : 0;
}

}  // namespace

double LayoutBox::computeWidth() {
  // Entry 2 is a right inset: the width is what the parent leaves after the inset and this box's
  // x, then corrected. Example: parent 400, inset 10 and x 20 give 370. As a percentage, the inset
  // becomes 40 and the width 340.
  if (setRectangle && (*setRectangle)[2] != -1) {
    double r = (*setRectangle)[2];
    if (rectangleType && (*rectangleType)[2]) r = r * 0.01 * parentWidth();
    return parentWidth() - (r + getHorizontalPosition()) + correction(rectangleAddition, 2) -
           correction(rectangleSubtraction, 2);
  }
  // widthType 1 reads setWidth as a percent of the parent width; for example, 50 of 400 gives 200.
  if (widthType == 1) return parentWidth() * 0.01 * setWidth;
  // Below −1 (unless overflow is −1), the result is −1, which getWidth does not cache.
  if (setWidth < -1 && overflow != -1) return -1;
  return setWidth;
}

double LayoutBox::computeHeight(bool forScroll) {
  // The scroll content height for overflow 1 is the sum of the displayed children's heights when
  // they are stacked, and their maximum when they sit side by side. Example: children of 100 and
  // 50 give 150 stacked and 100 side by side.
  if (forScroll && overflow == 1) {
    double total = 0;
    for (const std::shared_ptr<LayoutBox>& child : children) {
      if (!child->display) continue;
      const double height = child->getHeight(false);
      total = orientation ? total + height : std::max(total, height);
    }
    return total;
  }
  // Entry 3 is a bottom inset, measured against the parent height and this box's y in the same way
  // as the width.
  if (setRectangle && (*setRectangle)[3] != -1) {
    double b = (*setRectangle)[3];
    if (rectangleType && (*rectangleType)[3]) b = b * 0.01 * parentHeight();
    return parentHeight() - (b + getVerticalPosition()) + correction(rectangleAddition, 3) -
           correction(rectangleSubtraction, 3);
  }
  // heightType 2 fills the space from this box's top to the parent's bottom. Example: parent 600
  // and y 100 give 500.
  if (heightType == 2) return parentHeight() - getVerticalPosition();
  if (heightType == 1) return parentHeight() * 0.01 * setHeight;
  return setHeight;
}

double LayoutBox::computeHorizontalPosition() {
  if (setRectangle && (*setRectangle)[0] != -1) {
    double x = (*setRectangle)[0];
    if (rectangleType && (*rectangleType)[0]) x = x * 0.01 * parentWidth();
    return x + correction(rectangleAddition, 0) - correction(rectangleSubtraction, 0);
  }
  // In a side-by-side flow, a displayed box with a displayed predecessor starts where that
  // predecessor ends. horizontalAlignment 2 puts it at the parent's right edge instead.
  if (display && parent != nullptr && !parent->orientation) {
    if (LayoutBox* previous = parent->getPreviousElement(this)) {
      if (horizontalAlignment == 2) return parentWidth() - getWidth();
      // Fills long predecessor chains first, so the recursive getHorizontalEnd call stays shallow.
      primeFlow(true);
      return previous->getHorizontalEnd();
    }
  }
  // Centers the children's combined width: summed for a side-by-side flow, the widest for a stack,
  // counting hidden children too. Example: parent 400 with children of 100 and 60 side by side
  // gives (400 − 160) / 2 = 120.
  if (horizontalAlignment == 1) {
    double total = 0;
    if (parent != nullptr) {
      for (const std::shared_ptr<LayoutBox>& child : parent->children) {
        const double width = child->getWidth();
        total = parent->orientation ? std::max(total, width) : total + width;
      }
    }
    return (parentWidth() - total) / 2;
  }
  return 0;
}

double LayoutBox::computeVerticalPosition() {
  if (setRectangle && (*setRectangle)[1] != -1) {
    double y = (*setRectangle)[1];
    if (rectangleType && (*rectangleType)[1]) y = y * 0.01 * parentHeight();
    return y + correction(rectangleAddition, 1) - correction(rectangleSubtraction, 1);
  }
  if (display && parent != nullptr && parent->orientation) {
    if (LayoutBox* previous = parent->getPreviousElement(this)) {
      // verticalAlignment 2 puts the box against the parent's bottom.
      if (verticalAlignment == 2) return parentHeight() - getHeight(false);
      if (verticalAlignment == 1) {
        // Fills the caches of the parent and of the displayed siblings that follow.
        parentHeight();
        const std::size_t index = parent->indexOfChild(this);
        for (std::size_t i = index + 1; i < parent->children.size(); ++i) {
          if (parent->children[i]->display) parent->children[i]->getHeight(false);
        }
      }
      primeFlow(false);
      return previous->getVerticalEnd();
    }
  }
  // Centers the displayed children's combined height in the parent: summed when stacked, the
  // tallest side by side.
  if (verticalAlignment == 1) {
    double total = 0;
    if (parent != nullptr) {
      for (const std::shared_ptr<LayoutBox>& child : parent->children) {
        if (!child->display) continue;
        const double height = child->getHeight(false);
        total = parent->orientation ? total + height : std::max(total, height);
      }
    }
    return (parentHeight() - total) / 2;
  }
  return 0;
}

void LayoutBox::primeFlow(bool horizontal) {
  // Walks back over the previous displayed siblings that would each ask their own predecessor.
  std::vector<LayoutBox*> chain;
  // Collects predecessors, nearest first, whose position is not cached, not in progress and not
  // fixed by the rectangle. Below kRecursionLimit, ordinary recursion handles them. Otherwise they
  // are computed from the farthest one forward, so each finds its predecessor cached and the
  // recursion stays one level deep.
  LayoutBox* previous = parent->getPreviousElement(this);
  const std::size_t edge = horizontal ? 0 : 1;
  while (previous != nullptr) {
    const double cached =
        horizontal ? previous->calculatedHorizontalPosition : previous->calculatedVerticalPosition;
    // A cached or in-progress position ends the chain, because the recursion stops there anyway.
    if (cached != -1 || previous->inProgress(horizontal ? Measure::x : Measure::y)) break;
    if (previous->setRectangle && (*previous->setRectangle)[edge] != -1) break;
    chain.push_back(previous);
    previous = parent->getPreviousElement(previous);
  }
  if (chain.size() < kRecursionLimit) return;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (horizontal) {
      (*it)->getHorizontalPosition();
    } else {
      (*it)->getVerticalPosition();
    }
  }
}

void LayoutBox::primeAncestors() {
  std::vector<LayoutBox*> chain;
  for (LayoutBox* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent) {
    // An ancestor with both sizes cached ends the chain, because recursion stops at it.
    if (ancestor->calculatedWidth != -1 && ancestor->calculatedHeight != -1) break;
    chain.push_back(ancestor);
  }
  // Goes from the topmost ancestor down, so each one measures with its parent already cached.
  if (chain.size() < kRecursionLimit) return;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    (*it)->getWidth();
    (*it)->getHeight(false);
  }
}

Rect LayoutBox::getResultValues(bool forScroll) {
  primeAncestors();
  const double height = getHeight(forScroll);
  const double width = getWidth();
  const double y = getVerticalPosition();
  const double x = getHorizontalPosition();
  return {x, y, width, height};
}

void LayoutBox::resetCalculatedValues() {
  calculatedWidth = -1;
  calculatedHeight = -1;
  calculatedHorizontalPosition = -1;
  calculatedVerticalPosition = -1;
}

// ---- Views ----

std::shared_ptr<View> LayoutBox::make() {
  // Parents are built before their children, and each child's view goes into its parent's view
  // right after it is built, so the subviews keep the children's order.
  struct Step {
    LayoutBox* box;
    View* into;
  };
  std::shared_ptr<View> result;
  std::vector<Step> pending{{this, nullptr}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    LayoutBox& box = *step.box;
    // The layout item is made only once per box, and only when the context supplies a maker.
    if (!box.layoutItem && box.contentLayout->makeLayoutItem) box.contentLayout->makeLayoutItem(box);
    // Views from an earlier build are detached before new ones are made.
    if (box.mainView) box.mainView->removeFromSuperview();
    if (box.scrollView) box.scrollView->removeFromSuperview();
    if (box.textField) box.textField->removeFromSuperview();
    box.scrollView.reset();
    box.textField.reset();
    box.mainView = box.isVideoView ? box.views().makeVideo() : box.views().makeBox();
    // Measured with the scroll content height, so the main view of an overflowing box covers all
    // of its children.
    const Rect frame = box.getResultValues(true);
    box.mainView->setFrame(viewFrame(frame));
    std::shared_ptr<View> outer = box.mainView;
    if (!box.isVideoView) {
      if (box.overflow == 1) {
        // Drops the content height, so the next measure gives the box's own height for the scroll
        // view's frame.
        box.calculatedHeight = -1;
        box.scrollView = box.views().makeScroll();
        box.scrollView->setFrame(viewFrame(box.getResultValues(false)));
        box.mainView->setFrame(viewFrame(atOrigin(frame)));  // the document view sits at the scroll's origin
        box.scrollView->setDocumentView(box.mainView);
        box.scrollView->scrollTo(0, 0);
        outer = box.scrollView;
      }
      if (box.stringContent) {
        box.textField = box.views().makeText();
        box.textField->setFrame(viewFrame(atOrigin(frame)));
        box.textField->setText(*box.stringContent);
        box.mainView->addSubview(box.textField);
      }
      // Pushed in reverse, so the first child is built first and is added to its parent's view
      // first.
      for (auto it = box.children.rbegin(); it != box.children.rend(); ++it) {
        pending.push_back({it->get(), box.mainView.get()});
      }
    }
    // Only the root step has no target; its outer view, which is the scroll view when it
    // overflows, is returned to the caller.
    if (step.into != nullptr) {
      step.into->addSubview(outer);
    } else {
      result = outer;
    }
  }
  return result;
}

void LayoutBox::applyFrames() {
  resetCalculatedValues();
  const Rect frame = getResultValues(true);
  // A detached view keeps its frame, but the refreshed measures stay cached for the children.
  if (viewDetached) return;
  // Inside a scroll view the main view sits at the origin, and the scroll view takes the position.
  if (mainView) mainView->setFrame(viewFrame(scrollView ? atOrigin(frame) : frame));
  if (scrollView) {
    calculatedHeight = -1;
    scrollView->setFrame(viewFrame(getResultValues(false)));
  }
  if (textField) textField->setFrame(viewFrame(atOrigin(frame)));
}

void LayoutBox::recalculateLayout() {
  std::vector<LayoutBox*> pending{this};
  while (!pending.empty()) {
    LayoutBox* box = pending.back();
    pending.pop_back();
    // applyFrames clears each box's cache just before measuring it. Parents are measured before
    // their children, so the children read fresh parent sizes.
    box->applyFrames();
    for (auto it = box->children.rbegin(); it != box->children.rend(); ++it) pending.push_back(it->get());
  }
}

// Collects the frames and views of this box and its subtree, in the order of the recursive walk;
// each box keeps the lists of its own subtree.
void LayoutBox::collectAnimationFrames() {
  std::vector<LayoutBox*> order;
  std::vector<LayoutBox*> pending{this};
  while (!pending.empty()) {
    LayoutBox* box = pending.back();
    pending.pop_back();
    order.push_back(box);
    box->resetCalculatedValues();
    const Rect frame = box->getResultValues(true);
    // Each box starts with one entry of its own; the loop below appends its descendants' entries.
    // Example: root R with leaf children A and B ends with [R, A, B].
    box->animationRects.assign(1, box->scrollView ? atOrigin(frame) : frame);
    // A detached view stays null, so transform skips it while the two lists stay aligned.
    box->animationViews.assign(1, box->viewDetached ? nullptr : box->mainView);
    for (auto it = box->children.rbegin(); it != box->children.rend(); ++it) pending.push_back(it->get());
  }
  // Reversed, the walk reaches every box after its whole subtree: each appends its children's
  // complete lists in order.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    LayoutBox* box = *it;
    for (const std::shared_ptr<LayoutBox>& child : box->children) {
      box->animationRects.insert(box->animationRects.end(), child->animationRects.begin(),
                                 child->animationRects.end());
      box->animationViews.insert(box->animationViews.end(), child->animationViews.begin(),
                                 child->animationViews.end());
    }
  }
}

void LayoutBox::recalculateLayout(bool animate, double duration, double a, double b, double c, double d,
                                  std::vector<LayoutCallback> callbacks,
                                  const std::vector<std::shared_ptr<LayoutBox>>& boxesToMark) {
  // Without animation, the frames are set at once.
  if (!animate) {
    recalculateLayout();
    return;
  }
  resetCalculatedValues();
  animationLayoutBoxes.clear();
  // Marked boxes stay isAnimated until the animation's completion clears them; only weak
  // references are kept.
  for (const std::shared_ptr<LayoutBox>& box : boxesToMark) {
    if (!box) continue;
    box->isAnimated = true;
    animationLayoutBoxes.push_back(box);
  }
  collectAnimationFrames();
  transform(animationViews, animationRects, duration, a, b, c, d, std::move(callbacks));
}

void LayoutBox::transform(const std::vector<std::shared_ptr<View>>& views, const std::vector<Rect>& frames,
                          double duration, double a, double b, double c, double d,
                          std::vector<LayoutCallback> callbacks) {
  std::vector<platform::FrameTarget> targets;
  for (std::size_t i = 0; i < views.size() && i < frames.size(); ++i) {
    // Null views are skipped, and pairs are taken only up to the length of the shorter list.
    if (views[i]) targets.push_back({views[i], viewFrame(frames[i])});
  }
  const platform::Curve curve{static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                              static_cast<float>(d)};
  // The reference is weak, so the completion does not keep the box alive; the callbacks run even
  // if the box is gone.
  std::weak_ptr<LayoutBox> weak = weak_from_this();
  this->views().animate(std::move(targets), {}, duration, curve, [weak, callbacks = std::move(callbacks)] {
    std::shared_ptr<LayoutBox> box = weak.lock();
    if (box) {
      for (const std::weak_ptr<LayoutBox>& marked : box->animationLayoutBoxes) {
        if (auto markedBox = marked.lock()) markedBox->isAnimated = false;
      }
    }
    for (const LayoutCallback& callback : callbacks) {
      if (callback) callback();
    }
    if (box) {
      box->animationRects.clear();
      box->animationViews.clear();
    }
  });
}

void LayoutBox::fade_to(const std::vector<std::shared_ptr<View>>& views, double duration,
                        std::vector<LayoutCallback> callbacks, double alpha, double a, double b, double c,
                        double d) {
  std::vector<platform::AlphaTarget> targets;
  for (const std::shared_ptr<View>& view : views) {
    if (!view || view->kind() != platform::ViewKind::video) continue;
    // Only video views take part. mainView goes to the given alpha and the others to the opposite
    // one: 0 makes them 1, and any other alpha makes them 0.
    const double target = view == mainView ? alpha : (alpha == 0 ? 1 : 0);
    targets.push_back({view, target});
  }
  const platform::Curve curve{static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                              static_cast<float>(d)};
  this->views().animate({}, std::move(targets), duration, curve, [callbacks = std::move(callbacks)] {
    for (const LayoutCallback& callback : callbacks) {
      if (callback) callback();
    }
  });
}

void LayoutBox::fade_in() {
  const Timing& t = kFadeInTiming;
  fade_to({mainView}, t.duration, {[] {}}, 1, t.a, t.b, t.c, t.d);
}

void LayoutBox::fade_out() {
  const Timing& t = kFadeOutTiming;
  fade_to({mainView}, t.duration, {[] {}}, 0, t.a, t.b, t.c, t.d);
}

void LayoutBox::fadeSwitch(const LayoutBox* /*other*/) {
  std::vector<std::shared_ptr<View>> siblingViews;
  if (parent != nullptr) {
    for (const std::shared_ptr<LayoutBox>& child : parent->children) siblingViews.push_back(child->mainView);
  } else {
    siblingViews.push_back(mainView);
  }
  std::weak_ptr<View> weakView = mainView;
  const Timing& t = kFadeSwitchTiming;
  fade_to(siblingViews, t.duration, {[weakView] {
            // Brings the view in front of its siblings; the others keep their order.
            std::shared_ptr<View> view = weakView.lock();
            if (!view || view->superview() == nullptr) return;
            std::vector<View*> order;
            for (const std::shared_ptr<View>& sibling : view->superview()->subviews()) {
              if (sibling != view) order.push_back(sibling.get());
            }
            order.push_back(view.get());
            view->superview()->setSubviewOrder(order);
          }},
          1, t.a, t.b, t.c, t.d);
}

void LayoutBox::fillView() {
  if (parent == nullptr || viewDetached) return;
  // Zero offsets and zero insets give x and y 0 and the parent's full width and height.
  setBox({{"set_rectangle", {0, 0, 0, 0}}, {"rectangle_type", {0, 0, 0, 0}}});
  if (mainView && mainView->superview() != nullptr) mainView->superview()->addSubview(mainView);
  if (ContentLayout* layout = contentLayout->owner) layout->setWebViewAbove();
  std::weak_ptr<LayoutBox> weak = weak_from_this();
  std::shared_ptr<LayoutContext> context = contentLayout;
  const Timing& t = kFillTiming;
  recalculateLayout(true, t.duration, t.a, t.b, t.c, t.d, {[weak, context] {
                      if (ContentLayout* layout = context->owner) layout->resetVideoViewSizes();
                      // The box may have left its parent meanwhile: then it has no siblings.
                      std::shared_ptr<LayoutBox> box = weak.lock();
                      if (!box || box->parent == nullptr) return;
                      for (const std::shared_ptr<LayoutBox>& sibling : box->parent->children) {
                        // A view in a window of its own is not hidden behind this one.
                        if (sibling != box && sibling->mainView && !sibling->viewDetached)
                          sibling->mainView->setAlpha(0);
                      }
                    }},
                    {});
}

// ---- Root ----

RootLayoutBox::RootLayoutBox(std::shared_ptr<LayoutContext> context, std::shared_ptr<View> container)
    : LayoutBox(std::move(context)), rootContainer(std::move(container)) {}

// The root's size comes from its container view, never from a definition; with no container, both
// width and height are 0.
double RootLayoutBox::getWidth() {
  return rootContainer ? rootContainer->frame().width : 0;
}

double RootLayoutBox::getHeight(bool /*forScroll*/) {
  return rootContainer ? rootContainer->frame().height : 0;
}

}  // namespace tovi::layout
