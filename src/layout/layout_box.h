#pragma once
// LayoutBox: one rectangle of a tree of boxes. Scripts describe a box with a small definition map;
// the box measures itself against its parent (fixed sizes, percentages, filling to the parent's
// bottom edge, absolute rectangles, flow after the previous sibling, centring, scrolling content),
// owns one view (plus a scroll view and a text field when asked) and sets the views' frames.
//
//   auto box = std::make_shared<LayoutBox>(context);
//   box->setBox({{"set_height", 100}, {"width_type", 1}, {"set_width", 50}});
//   parent->addChildren({box});
//   parentView->addSubview(box->make());
//   root->recalculateLayout();
//
// Coordinates are those of the parent box's view: origin top left, y downwards. −1 means "not set"
// for definition values and "not computed" for the four cached measurements. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views.h"
#include "values/json_conversion.h"

namespace tovi::layout {

using platform::Rect;
using values::PlainData;

class LayoutBox;
class ContentLayout;

// A native completion action without arguments.
using LayoutCallback = std::function<void()>;

// What the boxes of one tree share: the view system their views come from and the hook that gives a
// box its script object on its first `make`.
struct LayoutContext {
  explicit LayoutContext(platform::ViewSystem& views) : views(views) {}
  platform::ViewSystem& views;
  std::function<void(LayoutBox&)> makeLayoutItem;
  // The content layout that owns the tree, while it lives (it clears this when it goes); null for
  // trees without one.
  ContentLayout* owner = nullptr;
};

// The animation timings of fades and fills.
struct Timing {
  double duration;
  double a, b, c, d;
};
inline constexpr Timing kFadeInTiming{0.35, 0.24, 0.82, 0.26, 0.84};
inline constexpr Timing kFadeOutTiming{0.7, 0.24, 0.82, 0.26, 0.84};
inline constexpr Timing kFadeSwitchTiming{0.35, 0.24, 0.82, 0.26, 0.84};
inline constexpr Timing kFillTiming{2.0, 0.47, 0.53, 0.31, 0.96};

class LayoutBox : public std::enable_shared_from_this<LayoutBox> {
 public:
  explicit LayoutBox(std::shared_ptr<LayoutContext> context);
  LayoutBox(const LayoutBox&) = delete;
  LayoutBox& operator=(const LayoutBox&) = delete;
  virtual ~LayoutBox();

  // ---- Definition (what scripts set) ----
  bool isVideoView = false;
  bool orientation = true;  // true: children in a column; false: in a row
  bool display = true;
  std::int32_t overflow = 0;
  std::int32_t widthType = 0;
  std::int32_t heightType = 0;
  std::int32_t horizontalAlignment = 0;
  std::int32_t verticalAlignment = 0;
  double setWidth = -1;
  double setHeight = -1;
  std::optional<std::array<double, 4>> setRectangle;
  std::optional<std::array<bool, 4>> rectangleType;
  std::optional<std::array<double, 4>> rectangleAddition;
  std::optional<std::array<double, 4>> rectangleSubtraction;
  std::optional<std::string> stringContent;

  // ---- Tree ----
  std::vector<std::shared_ptr<LayoutBox>> children;
  LayoutBox* parent = nullptr;
  std::shared_ptr<LayoutContext> contentLayout;
  // The script object of this box, made by the context's hook on the first `make`.
  std::shared_ptr<void> layoutItem;

  // ---- Views ----
  std::shared_ptr<platform::View> mainView;
  std::shared_ptr<platform::View> scrollView;
  std::shared_ptr<platform::View> textField;

  // ---- Measurements (what the engine computes) ----
  double calculatedWidth = -1;
  double calculatedHeight = -1;
  double calculatedHorizontalPosition = -1;
  double calculatedVerticalPosition = -1;
  // How many measurements this box has really computed (cache misses); for tests and benchmarks.
  std::uint64_t measurementsComputed = 0;

  // ---- Animation state ----
  std::vector<std::shared_ptr<platform::View>> animationViews;
  std::vector<Rect> animationRects;
  std::vector<std::weak_ptr<LayoutBox>> animationLayoutBoxes;
  bool isAnimated = false;
  // The box's view was taken to a window of its own, which decides its frame: recalculations, their
  // animations and fillView leave it alone (fades still reach it).
  bool viewDetached = false;

  // Resets the box to its defaults (lists and text kept), then applies the keys present.
  void setBox(const PlainData& definition);
  // Appends the boxes and becomes their parent; a box leaves its old parent first. This box itself
  // or one of its ancestors is refused (the tree would hold a cycle).
  void addChildren(const std::vector<std::shared_ptr<LayoutBox>>& boxes);
  void removeChild(const LayoutBox* box);
  void setParentForChildren();

  virtual double getWidth();
  virtual double getHeight(bool forScroll);
  virtual double getHorizontalPosition();
  virtual double getVerticalPosition();
  double getHorizontalEnd();
  double getVerticalEnd();
  // The last displayed child before `child`; null when there is none or `child` is not a child.
  LayoutBox* getPreviousElement(const LayoutBox* child) const;
  std::size_t getRemainingChildrenCount(const LayoutBox* child) const;
  // (x, y, width, height), computed in the order height, width, y, x.
  Rect getResultValues(bool forScroll);
  void resetCalculatedValues();

  // Builds the views of this box and its subtree; returns the view to put into the parent's view.
  std::shared_ptr<platform::View> make();
  // Recomputes and applies the frames of this box and its subtree.
  void recalculateLayout();
  // The animated form: with `animate` the box views of the subtree move to their new frames together
  // over `duration`, then `boxesToMark` lose their mark and the callbacks run in order; without it,
  // the plain recalculation.
  void recalculateLayout(bool animate, double duration, double a, double b, double c, double d,
                         std::vector<LayoutCallback> callbacks,
                         const std::vector<std::shared_ptr<LayoutBox>>& boxesToMark);
  void transform(const std::vector<std::shared_ptr<platform::View>>& views, const std::vector<Rect>& frames,
                 double duration, double a, double b, double c, double d,
                 std::vector<LayoutCallback> callbacks);
  // Fades the video views among `views`: this box's view to `alpha`, the others to the opposite.
  void fade_to(const std::vector<std::shared_ptr<platform::View>>& views, double duration,
               std::vector<LayoutCallback> callbacks, double alpha, double a, double b, double c, double d);
  void fade_in();
  void fade_out();
  // Fades this box's video in and its siblings' out, then brings this box's view to the front.
  void fadeSwitch(const LayoutBox* other);
  // Makes the box fill its parent, in front of its siblings, animated; the page and the window
  // container come in front of it, and when it has arrived every video box fills the video area and
  // the siblings' views are hidden by alpha 0. Nothing for a box without parent.
  void fillView();

 protected:
  platform::ViewSystem& views() const { return contentLayout->views; }

 private:
  enum class Measure : std::uint8_t { width, heightPlain, heightScroll, x, y };
  class Computing;

  double computeWidth();
  double computeHeight(bool forScroll);
  double computeHorizontalPosition();
  double computeVerticalPosition();
  double parentWidth();
  double parentHeight();
  bool inProgress(Measure measure) const {
    return (computing_ & (1u << static_cast<unsigned>(measure))) != 0;
  }
  // Computes the positions of the flow before this box first, front to back, so that a long flow
  // never recurses once per sibling.
  void primeFlow(bool horizontal);
  // Measures the ancestors top down before this box, so that a deep tree never recurses per level.
  void primeAncestors();
  std::size_t indexOfChild(const LayoutBox* child) const;
  void applyFrames();
  void collectAnimationFrames();
  void updateTextField();

  unsigned computing_ = 0;
  mutable std::size_t indexHint_ = 0;  // where this box was last found in its parent's children
};

// The root of a tree: its size is that of the container view's frame, its position 0.
class RootLayoutBox : public LayoutBox {
 public:
  RootLayoutBox(std::shared_ptr<LayoutContext> context, std::shared_ptr<platform::View> container);

  std::shared_ptr<platform::View> rootContainer;

  double getWidth() override;
  double getHeight(bool forScroll) override;
  double getHorizontalPosition() override { return 0; }
  double getVerticalPosition() override { return 0; }
};

// A frame as a view may take it: sizes at least 0, non-finite values 0.
Rect viewFrame(Rect frame);

}  // namespace tovi::layout
