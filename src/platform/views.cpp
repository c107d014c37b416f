/*
 * Keeps a tree of views holding frame, alpha, hidden, text and scroll state, and lets a ViewSystem
 * animate frames and alphas. Setters store a value and call a change hook only when it differs; a
 * size change moves and stretches subviews that carry an autoresizing mask. animate gives views
 * tracks tagged with a group, sampleAnimations moves them along a timing curve solved by
 * curveProgress, and completeDue or completeEarliest end whole groups, snap their tracks to the
 * targets and run the group's completion.
 */
#include "platform/views.h"

#include <algorithm>
#include <cmath>

namespace tovi::platform {

namespace {

// Bisection halves the interval each step: 60 steps reach double precision on [0, 1].
constexpr int kCurveSolverSteps = 60;

// One coordinate of a cubic Bezier running from 0 to 1 with control values p1 and p2; with both at
// 0.5, s = 0.5 gives 0.5.
double bezier(double p1, double p2, double s) {
  const double u = 1 - s;
  return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

double clampUnit(double value) {
  if (!(value >= 0)) return 0;  // NaN too
  return value > 1 ? 1 : value;
}

// Shares `delta` among the flexible parts by their sizes, evenly when they are all 0.
void shareResize(double delta, const double sizes[3], const bool flexible[3], double out[3]) {
  // Worked: delta 30, sizes {10, 50, 40}, first and last flexible: the total is 50, so out is {6,
  // 0, 24}.
  int count = 0;
  double total = 0;
  for (int i = 0; i < 3; ++i) {
    out[i] = 0;
    if (flexible[i]) {
      ++count;
      total += sizes[i];
    }
  }
  if (count == 0) return;
  for (int i = 0; i < 3; ++i) {
    if (!flexible[i]) continue;
    out[i] = total != 0 ? delta * sizes[i] / total : delta / count;
  }
}

Rect interpolate(const Rect& from, const Rect& to, double p) {
  return {from.x + (to.x - from.x) * p, from.y + (to.y - from.y) * p,
          from.width + (to.width - from.width) * p, from.height + (to.height - from.height) * p};
}

}  // namespace

// Finds the parameter s where the curve's x (control values a, c) equals t, then returns the y (b,
// d) there. Only a and c are clamped, so the result may leave [0, 1].
double curveProgress(const Curve& curve, double t) {
  const double a = clampUnit(curve.a);
  const double c = clampUnit(curve.c);
  const double b = curve.b;
  const double d = curve.d;
  t = clampUnit(t);
  if (t == 0 || t == 1) return t;
  // x(s) is monotone on [0, 1] once a and c lie in it.
  double low = 0;
  double high = 1;
  // The first probe is s = t, already the answer when x(s) = s (a = 1/3, c = 2/3); later probes
  // take the midpoint of what remains.
  double s = t;
  for (int step = 0; step < kCurveSolverSteps; ++step) {
    const double x = bezier(a, c, s);
    if (x == t) break;
    if (x < t) {
      low = s;
    } else {
      high = s;
    }
    s = (low + high) / 2;
  }
  return bezier(b, d, s);
}

// ---- View ----

View::View(ViewSystem& system, ViewKind kind) : system_(system), kind_(kind) {}

View::~View() {
  // A deep tree is released here level by level instead of by one destructor call per level.
  std::vector<std::shared_ptr<View>> pending = std::move(subviews_);
  // A moved-from vector has unspecified contents; clear() makes it empty.
  subviews_.clear();
  for (const std::shared_ptr<View>& subview : pending) subview->superview_ = nullptr;
  while (!pending.empty()) {
    std::shared_ptr<View> view = std::move(pending.back());
    pending.pop_back();
    // A child owned only by `pending` has its children moved into `pending` before it is dropped,
    // so its destructor finds no subviews; a child owned elsewhere keeps its subtree.
    if (view.use_count() != 1) continue;
    for (std::shared_ptr<View>& subview : view->subviews_) {
      subview->superview_ = nullptr;
      pending.push_back(std::move(subview));
    }
    view->subviews_.clear();
  }
}

// A direct set cancels a running frame animation; animations go through applyFrame and keep their
// track.
void View::setFrame(Rect frame) {
  frameTrack_.reset();
  applyFrame(frame);
}

void View::applyFrame(Rect frame) {
  const Rect old = frame_;
  if (old == frame) return;
  frame_ = frame;
  // A pure move leaves subviews alone; only a size change autoresizes them, from the old size.
  if (old.width != frame.width || old.height != frame.height) autoresizeSubviews(old);
  frameChanged();
}

// Per axis, the size change goes to the flexible parts among leading margin, size and trailing
// margin. Width 100 to 130 with a subview at x 10, width 50 (trailing 40) and both margins
// flexible: 6 goes left and 24 right, so x becomes 16. The trailing share is not stored; it is
// what remains.
void View::autoresizeSubviews(Rect oldFrame) {
  const double dw = frame_.width - oldFrame.width;
  const double dh = frame_.height - oldFrame.height;
  for (const std::shared_ptr<View>& subview : subviews_) {
    const unsigned mask = subview->autoresizingMask_;
    if (mask == 0) continue;
    Rect f = subview->frame_;
    double out[3];
    const double horizontal[3] = {f.x, f.width, oldFrame.width - f.x - f.width};
    const bool flexibleH[3] = {(mask & kFlexibleLeft) != 0, (mask & kFlexibleWidth) != 0,
                               (mask & kFlexibleRight) != 0};
    shareResize(dw, horizontal, flexibleH, out);
    f.x += out[0];
    f.width += out[1];
    const double vertical[3] = {f.y, f.height, oldFrame.height - f.y - f.height};
    const bool flexibleV[3] = {(mask & kFlexibleTop) != 0, (mask & kFlexibleHeight) != 0,
                               (mask & kFlexibleBottom) != 0};
    shareResize(dh, vertical, flexibleV, out);
    f.y += out[0];
    f.height += out[1];
    // applyFrame keeps the subview's own animation track and autoresizes its subviews in turn.
    subview->applyFrame(f);
  }
}

void View::setAlpha(double alpha) {
  alphaTrack_.reset();
  applyAlpha(alpha);
}

void View::applyAlpha(double alpha) {
  if (alpha_ == alpha) return;
  alpha_ = alpha;
  alphaChanged();
}

void View::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  hiddenChanged();
}

void View::addSubview(const std::shared_ptr<View>& view) {
  // Null, this view itself and any ancestor (which would make a cycle) are ignored. A view already
  // among the subviews moves to the end of the list.
  if (!view || view.get() == this) return;
  // Only a view with subviews can be an ancestor; a fresh leaf needs no walk up a deep tree.
  if (!view->subviews_.empty()) {
    for (const View* ancestor = superview_; ancestor != nullptr; ancestor = ancestor->superview_) {
      if (ancestor == view.get()) return;
    }
  }
  std::shared_ptr<View> keep = view;  // the old superview may hold the last reference
  keep->removeFromSuperview();
  keep->superview_ = this;
  subviews_.push_back(std::move(keep));
  subviewsChanged();
}

void View::removeFromSuperview() {
  View* superview = superview_;
  if (superview == nullptr) return;
  superview_ = nullptr;
  auto& siblings = superview->subviews_;
  auto found = std::find_if(siblings.begin(), siblings.end(),
                            [this](const std::shared_ptr<View>& sibling) { return sibling.get() == this; });
  if (found == siblings.end()) return;
  std::shared_ptr<View> keep = std::move(*found);  // this view lives until the hook has run
  siblings.erase(found);
  superview->subviewsChanged();
}

void View::setSubviewOrder(const std::vector<View*>& order) {
  // Only a permutation of the current subviews is applied; with subviews {A, B}, the order {A, A}
  // finds both entries but fails the sorted comparison, and nothing changes.
  if (order.size() != subviews_.size()) return;
  std::vector<std::shared_ptr<View>> reordered;
  reordered.reserve(order.size());
  for (View* view : order) {
    auto found = std::find_if(subviews_.begin(), subviews_.end(),
                              [view](const std::shared_ptr<View>& subview) { return subview.get() == view; });
    if (found == subviews_.end() || !*found) return;
    reordered.push_back(*found);
  }
  // Each entry found once: a repeated view leaves an entry empty.
  std::vector<View*> sortedOld;
  for (const auto& subview : subviews_) sortedOld.push_back(subview.get());
  std::vector<View*> sortedNew(order);
  std::sort(sortedOld.begin(), sortedOld.end());
  std::sort(sortedNew.begin(), sortedNew.end());
  if (sortedOld != sortedNew) return;
  subviews_ = std::move(reordered);
  subviewsChanged();
}

View* View::documentView() const {
  return kind_ == ViewKind::scroll && !subviews_.empty() ? subviews_.front().get() : nullptr;
}

void View::setDocumentView(const std::shared_ptr<View>& view) {
  // Subviews are removed from the front until `view` is first; a null view or one not among them
  // empties the list before `view` is added.
  if (kind_ != ViewKind::scroll) return;
  while (!subviews_.empty() && subviews_.front() != view) subviews_.front()->removeFromSuperview();
  if (view && view->superview_ != this) addSubview(view);
}

void View::scrollTo(double x, double y) {
  scrollX_ = x;
  scrollY_ = y;
  scrollChanged();
}

void View::setText(std::string text) {
  if (text_ == text) return;
  text_ = std::move(text);
  textChanged();
}

// ---- ViewSystem ----

ViewSystem::~ViewSystem() = default;

void ViewSystem::animate(std::vector<FrameTarget> frames, std::vector<AlphaTarget> alphas, double duration,
                         Curve curve, Task completion) {
  const double start = now();
  sampleAnimations(start);  // takeovers start from the value shown now
  // A negative, infinite or NaN duration sets the values at once, but the group is still recorded,
  // ending now, so its completion waits for the next completeDue or completeEarliest.
  if (!std::isfinite(duration) || duration < 0) duration = 0;
  const std::uint64_t group = nextGroup_++;
  // A view with a track is already listed; a view listed without one (its track was cancelled since
  // the last sample) may be listed twice until the next sample, which is harmless.
  auto keep = [this](const std::shared_ptr<View>& view) {
    if (!view->frameTrack_ && !view->alphaTrack_) animated_.push_back(view);
  };
  for (FrameTarget& target : frames) {
    if (!target.view) continue;
    if (duration == 0) {
      target.view->setFrame(target.frame);
      continue;
    }
    keep(target.view);
    // Starts from the frame the sample above brought up to date and replaces any earlier track of
    // the view.
    target.view->frameTrack_ =
        View::FrameTrack{target.view->frame_, target.frame, start, duration, curve, group};
  }
  for (AlphaTarget& target : alphas) {
    if (!target.view) continue;
    if (duration == 0) {
      target.view->setAlpha(target.alpha);
      continue;
    }
    keep(target.view);
    target.view->alphaTrack_ =
        View::AlphaTrack{target.view->alpha_, target.alpha, start, duration, curve, group};
  }
  groups_.push_back(Group{group, start + duration, std::move(completion)});
  animationsStarted();
}

std::optional<double> ViewSystem::nextCompletion() const {
  std::optional<double> earliest;
  for (const Group& group : groups_) {
    if (!earliest || group.end < *earliest) earliest = group.end;
  }
  return earliest;
}

void ViewSystem::sampleAnimations(double time) {
  // Setting a value runs driver hooks only; no animation starts or ends from inside them.
  std::vector<std::shared_ptr<View>> running = animated_;
  for (const std::shared_ptr<View>& view : running) {
    if (view->frameTrack_) {
      const View::FrameTrack track = *view->frameTrack_;
      // With start 2, duration 0.5 and time 2.25, t is 0.5 and goes through the curve; at t >= 1
      // the track ends exactly on its target.
      const double t = (time - track.start) / track.duration;
      if (t >= 1) {
        view->frameTrack_.reset();
        view->applyFrame(track.to);
      } else {
        view->applyFrame(interpolate(track.from, track.to, curveProgress(track.curve, t)));
      }
    }
    if (view->alphaTrack_) {
      const View::AlphaTrack track = *view->alphaTrack_;
      const double t = (time - track.start) / track.duration;
      if (t >= 1) {
        view->alphaTrack_.reset();
        view->applyAlpha(track.to);
      } else {
        view->applyAlpha(track.from + (track.to - track.from) * curveProgress(track.curve, t));
      }
    }
  }
  std::erase_if(animated_,
                [](const std::shared_ptr<View>& view) { return !view->frameTrack_ && !view->alphaTrack_; });
}

void ViewSystem::completeGroup(std::size_t index) {
  // The group leaves groups_ before anything runs, so the completion, run last, may start new
  // groups freely.
  Group group = std::move(groups_[index]);
  groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(index));
  // Tracks of this group still running end exactly at their targets.
  for (const std::shared_ptr<View>& view : animated_) {
    if (view->frameTrack_ && view->frameTrack_->group == group.id) {
      const Rect to = view->frameTrack_->to;
      view->frameTrack_.reset();
      view->applyFrame(to);
    }
    if (view->alphaTrack_ && view->alphaTrack_->group == group.id) {
      const double to = view->alphaTrack_->to;
      view->alphaTrack_.reset();
      view->applyAlpha(to);
    }
  }
  std::erase_if(animated_,
                [](const std::shared_ptr<View>& view) { return !view->frameTrack_ && !view->alphaTrack_; });
  if (group.completion) group.completion();
}

void ViewSystem::completeDue(double time) {
  // Groups created by completions during this call get ids from here on and wait for a later call.
  const std::uint64_t existing = nextGroup_;
  for (;;) {
    std::optional<std::size_t> next;
    for (std::size_t i = 0; i < groups_.size(); ++i) {
      const Group& group = groups_[i];
      // Among due groups the earliest end wins, ties going to the lower id; the scan restarts
      // after each completion, which may change groups_.
      if (group.id >= existing || group.end > time) continue;
      if (!next || group.end < groups_[*next].end ||
          (group.end == groups_[*next].end && group.id < groups_[*next].id)) {
        next = i;
      }
    }
    if (!next) return;
    completeGroup(*next);
  }
}

bool ViewSystem::completeEarliest() {
  // Completes the group that ends first, whatever the time; returns false when none is pending.
  if (groups_.empty()) return false;
  std::size_t next = 0;
  for (std::size_t i = 1; i < groups_.size(); ++i) {
    if (groups_[i].end < groups_[next].end ||
        (groups_[i].end == groups_[next].end && groups_[i].id < groups_[next].id)) {
      next = i;
    }
  }
  completeGroup(next);
  return true;
}

}  // namespace tovi::platform
