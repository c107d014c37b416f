#pragma once
// Views: the rectangles the layout engine places, with two drivers behind one interface:
// GtkViewSystem (src/platform/gtk, the app) and HeadlessViewSystem (tests, tovi-script).
//
//   auto box = system.makeBox();
//   box->setFrame({0, 0, 800, 600});          // in the superview, origin top left, y downwards
//   root->addSubview(box);                      // in front of the others
//   system.animate({{box, {0, 0, 400, 300}}}, {}, 0.35, {0.24f, 0.82f, 0.26f, 0.84f}, [] { ... });
//
// Views and the system are used on the main thread only. The tree, the autoresizing and the
// animations are kept here; a driver only mirrors changes through the hooks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/task.h"

namespace tovi::platform {

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class ViewKind { box, video, web, scroll, text };

// Which parts of a view absorb a resize of its superview.
enum Autoresizing : unsigned {
  kFlexibleLeft = 1,
  kFlexibleWidth = 2,
  kFlexibleRight = 4,
  kFlexibleTop = 8,
  kFlexibleHeight = 16,
  kFlexibleBottom = 32,
};

// A cubic Bézier timing curve from (0, 0) to (1, 1) through the control points (a, b) and (c, d).
// Single precision, as the platform takes it.
struct Curve {
  float a = 0;
  float b = 0;
  float c = 1;
  float d = 1;
};

// The progress y(s) where x(s) = t on the curve; a and c are clamped to [0, 1] so that x is monotone,
// and the solver is bounded. t outside [0, 1] is clamped.
double curveProgress(const Curve& curve, double t);

class ViewSystem;

class View {
 public:
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  virtual ~View();

  ViewKind kind() const { return kind_; }
  ViewSystem& system() const { return system_; }

  Rect frame() const { return frame_; }
  // Cancels a running animation of the frame.
  void setFrame(Rect frame);
  double alpha() const { return alpha_; }
  // Cancels a running animation of the alpha.
  void setAlpha(double alpha);
  bool hidden() const { return hidden_; }
  void setHidden(bool hidden);
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }

  View* superview() const { return superview_; }
  // Back to front.
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // In front of the others; the view leaves its current superview first. A view cannot hold itself
  // or one of its ancestors (refused).
  void addSubview(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  // Reorders the subviews back to front; `order` must hold exactly the current subviews, else
  // nothing changes.
  void setSubviewOrder(const std::vector<View*>& order);

  // Scroll views: the document view is the scroll view's only subview.
  View* documentView() const;
  void setDocumentView(const std::shared_ptr<View>& view);
  void scrollTo(double x, double y);
  double scrollX() const { return scrollX_; }
  double scrollY() const { return scrollY_; }

  // Text views: read-only, word wrap, clear background, last visible line truncated.
  const std::string& text() const { return text_; }
  void setText(std::string text);

  // A running animation of the frame or alpha.
  bool frameAnimating() const { return frameTrack_.has_value(); }
  bool alphaAnimating() const { return alphaTrack_.has_value(); }

 protected:
  View(ViewSystem& system, ViewKind kind);

  // Hooks of the drivers, called after the change.
  virtual void frameChanged() {}
  virtual void alphaChanged() {}
  virtual void hiddenChanged() {}
  virtual void subviewsChanged() {}
  virtual void scrollChanged() {}
  virtual void textChanged() {}

 private:
  friend class ViewSystem;
  struct FrameTrack {
    Rect from, to;
    double start, duration;
    Curve curve;
    std::uint64_t group;
  };
  struct AlphaTrack {
    double from, to;
    double start, duration;
    Curve curve;
    std::uint64_t group;
  };

  // Sets the frame without touching animations; subviews follow their autoresizing masks.
  void applyFrame(Rect frame);
  void applyAlpha(double alpha);
  void autoresizeSubviews(Rect oldFrame);

  ViewSystem& system_;
  const ViewKind kind_;
  Rect frame_;
  double alpha_ = 1;
  bool hidden_ = false;
  unsigned autoresizingMask_ = 0;
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  double scrollX_ = 0;
  double scrollY_ = 0;
  std::string text_;
  std::optional<FrameTrack> frameTrack_;
  std::optional<AlphaTrack> alphaTrack_;
};

struct FrameTarget {
  std::shared_ptr<View> view;
  Rect frame;
};

struct AlphaTarget {
  std::shared_ptr<View> view;
  double alpha = 1;
};

class ViewSystem {
 public:
  ViewSystem() = default;
  ViewSystem(const ViewSystem&) = delete;
  ViewSystem& operator=(const ViewSystem&) = delete;
  virtual ~ViewSystem();

  std::shared_ptr<View> makeBox() { return makeView(ViewKind::box); }
  std::shared_ptr<View> makeVideo() { return makeView(ViewKind::video); }
  std::shared_ptr<View> makeWeb() { return makeView(ViewKind::web); }
  std::shared_ptr<View> makeScroll() { return makeView(ViewKind::scroll); }
  std::shared_ptr<View> makeText() { return makeView(ViewKind::text); }
  virtual std::shared_ptr<View> makeView(ViewKind kind) = 0;

  // Seconds on the clock that animations run on.
  virtual double now() const = 0;

  // Moves each view from its current value to its target along the curve over `duration` seconds,
  // taking over from any running animation of the same property. `completion` runs once on the main
  // thread at start + duration (groups ending together complete in start order), even when its
  // targets were taken over or removed; never inside this call, also with duration 0.
  void animate(std::vector<FrameTarget> frames, std::vector<AlphaTarget> alphas, double duration, Curve curve,
               Task completion);

  bool hasPendingAnimations() const { return !groups_.empty() || !animated_.empty(); }
  // The end of the earliest group still to complete.
  std::optional<double> nextCompletion() const;

 protected:
  // Sets every running animation to its value at `time`.
  void sampleAnimations(double time);
  // Completes, in order, the groups that ended by `time` and existed when called.
  void completeDue(double time);
  // Completes the earliest group alone; false when there is none.
  bool completeEarliest();
  // A group was started; the driver makes sure it samples and completes it.
  virtual void animationsStarted() {}
  // The views with a running animation.
  const std::vector<std::shared_ptr<View>>& animatedViews() const { return animated_; }

 private:
  struct Group {
    std::uint64_t id;
    double end;
    Task completion;
  };
  void completeGroup(std::size_t index);

  std::uint64_t nextGroup_ = 1;
  std::vector<Group> groups_;
  // Views with a running track, kept alive while it runs.
  std::vector<std::shared_ptr<View>> animated_;
};

}  // namespace tovi::platform
