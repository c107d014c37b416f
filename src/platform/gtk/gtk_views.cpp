/*
 * Implements the view system on GTK. Each view is backed by one widget: a scrolled window for
 * scroll views, a label for text views and a ToviViewContainer for the rest. GtkView answers the
 * container's questions from the view's frame. View changes arrive through the changed hooks and
 * become GTK calls: frame changes queue a resize or an allocation, and subview changes rebuild the
 * container's children. Animations are sampled on a tick callback per toplevel window, and a
 * one-shot timeout completes groups when their end time comes.
 */
#include "platform/gtk/gtk_views.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/gtk/gtk_view_container.h"

namespace tovi::platform {

namespace {

constexpr const char* kViewKey = "tovi-view";

int toPixels(double value) {
  return std::isfinite(value) ? static_cast<int>(std::lround(value)) : 0;
}

class GtkView final : public View, public ViewContainerDelegate {
 public:
  GtkView(ViewSystem& system, ViewKind kind) : View(system, kind) {
    switch (kind) {
      case ViewKind::scroll: {
        widget_ = gtk_scrolled_window_new(nullptr, nullptr);
        GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(widget_);
        // Scrolls only vertically, with the scroller always shown.
        gtk_scrolled_window_set_policy(scrolled, GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
        gtk_scrolled_window_set_overlay_scrolling(scrolled, FALSE);  // the scroller stays shown
        break;
      }
      case ViewKind::text: {
        widget_ = gtk_label_new("");
        GtkLabel* label = GTK_LABEL(widget_);
        gtk_label_set_line_wrap(label, TRUE);
        gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD);
        gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_END);
        gtk_label_set_selectable(label, FALSE);
        gtk_label_set_xalign(label, 0);
        gtk_label_set_yalign(label, 0);
        break;
      }
      default:
        widget_ = viewContainerNew(this);
        break;
    }
    // Takes ownership of the floating reference, so the widget lives as long as the view, whatever
    // parent holds it. The key lets childFrame find the view from its widget.
    g_object_ref_sink(widget_);
    g_object_set_data(G_OBJECT(widget_), kViewKey, this);
    gtk_widget_show(widget_);
  }

  ~GtkView() override {
    // The key is cleared and the delegate detached first, so nothing GTK does during teardown
    // reaches the dying view. Emptying the children unparents the subviews' widgets, which their
    // own views still hold.
    g_object_set_data(G_OBJECT(widget_), kViewKey, nullptr);
    if (isContainer()) {
      viewContainerDetach(widget_);
      viewContainerSetChildren(widget_, {});
    } else if (kind() == ViewKind::scroll) {
      setScrollChild(nullptr);
    }
    if (GtkWidget* parent = gtk_widget_get_parent(widget_))
      gtk_container_remove(GTK_CONTAINER(parent), widget_);
    gtk_widget_destroy(widget_);
    g_object_unref(widget_);
  }

  GtkWidget* widget() const { return widget_; }

  void host(GtkWidget* widget) {
    hosted_ = widget;
    subviewsChanged();
  }

  // ---- ViewContainerDelegate ----
  bool childFrame(GtkWidget* child, GdkRectangle* frame) override {
    // A hosted embedder widget fills the whole view, starting at its origin.
    if (child == hosted_ && hosted_ != nullptr) {
      *frame = {0, 0, std::max(0, toPixels(this->frame().width)),
                std::max(0, toPixels(this->frame().height))};
      return true;
    }
    auto* view = static_cast<View*>(g_object_get_data(G_OBJECT(child), kViewKey));
    // Only widgets of this view's current subviews are placed.
    if (view == nullptr || view->superview() != this) return false;
    const Rect f = view->frame();
    *frame = {toPixels(f.x), toPixels(f.y), toPixels(f.width), toPixels(f.height)};
    return true;
  }

  void ownSize(int* width, int* height, bool* document) override {
    *width = std::max(0, toPixels(frame().width));
    *height = std::max(0, toPixels(frame().height));
    *document = superview() != nullptr && superview()->kind() == ViewKind::scroll;
  }

  void rootAllocated(int width, int height) override {
    // A size equal to the current frame once rounded is ignored, so setFrame and the resize it
    // queues are not repeated for the same size.
    if (superview() != nullptr) return;
    if (toPixels(frame().width) == width && toPixels(frame().height) == height) return;
    setFrame({0, 0, static_cast<double>(width), static_cast<double>(height)});
  }

  bool paintsBlack() override { return kind() == ViewKind::video; }

  bool paintContent(cairo_t* cr, int width, int height) override {
    if (!painter_) return false;
    painter_(cr, width, height);
    return true;
  }

  void setPainter(GtkViewSystem::ContentPainter painter) {
    painter_ = std::move(painter);
    gtk_widget_queue_draw(widget_);
  }

 private:
  bool isContainer() const {
    return kind() == ViewKind::box || kind() == ViewKind::video || kind() == ViewKind::web;
  }

  void frameChanged() override {
    if (kind() == ViewKind::text) fitLines();
    if (superview() == nullptr) {
      // A root asks its window for its frame size (unless the window is what just set it).
      if (!isContainer() || !viewContainerAllocating(widget_)) gtk_widget_queue_resize(widget_);
      return;
    }
    if (superview()->kind() == ViewKind::scroll) {
      gtk_widget_queue_resize(widget_);  // what the scroll view scrolls over
      return;
    }
    GtkWidget* parent = gtk_widget_get_parent(widget_);
    // Other subviews need their parent container to allocate again, unless it is doing so now and
    // is already placing this frame.
    if (parent != nullptr && !viewContainerAllocating(parent)) gtk_widget_queue_allocate(parent);
  }

  void alphaChanged() override { gtk_widget_set_opacity(widget_, std::clamp(alpha(), 0.0, 1.0)); }

  // Uses child visibility rather than show and hide, leaving the widget's own visible flag as
  // gtk_widget_show set it.
  void hiddenChanged() override { gtk_widget_set_child_visible(widget_, !hidden()); }

  void subviewsChanged() override {
    if (kind() == ViewKind::scroll) {
      View* document = documentView();
      setScrollChild(document != nullptr ? static_cast<GtkView*>(document)->widget_ : nullptr);
      return;
    }
    if (!isContainer()) return;
    std::vector<GtkWidget*> children;
    // The hosted widget goes first, so it sits at the back, below every subview.
    if (hosted_ != nullptr) children.push_back(hosted_);
    for (const std::shared_ptr<View>& subview : subviews()) {
      children.push_back(static_cast<GtkView*>(subview.get())->widget_);
    }
    viewContainerSetChildren(widget_, children);
  }

  void scrollChanged() override {
    if (kind() != ViewKind::scroll) return;
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(widget_);
    gtk_adjustment_set_value(gtk_scrolled_window_get_hadjustment(scrolled), scrollX());
    gtk_adjustment_set_value(gtk_scrolled_window_get_vadjustment(scrolled), scrollY());
  }

  void textChanged() override {
    if (kind() == ViewKind::text) gtk_label_set_text(GTK_LABEL(widget_), text().c_str());
  }

  // The scrolled window holds its document in a viewport of its own.
  void setScrollChild(GtkWidget* document) {
    GtkWidget* current = gtk_bin_get_child(GTK_BIN(widget_));
    GtkWidget* currentDocument = current;
    if (current != nullptr && GTK_IS_VIEWPORT(current)) currentDocument = gtk_bin_get_child(GTK_BIN(current));
    // Nothing changes when the same document is already shown.
    if (currentDocument == document && document != nullptr) return;
    if (current != nullptr) {
      if (currentDocument != nullptr && currentDocument != current) {
        // The document is taken out of the viewport before the viewport leaves the scrolled
        // window. A later add puts the new document in a viewport again.
        gtk_container_remove(GTK_CONTAINER(current), currentDocument);
      }
      gtk_container_remove(GTK_CONTAINER(widget_), current);
    }
    if (document != nullptr) gtk_container_add(GTK_CONTAINER(widget_), document);
  }

  // The last line that fits is the one truncated.
  void fitLines() {
    PangoContext* context = gtk_widget_get_pango_context(widget_);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, nullptr, nullptr);
    const double lineHeight = static_cast<double>(pango_font_metrics_get_ascent(metrics) +
                                                  pango_font_metrics_get_descent(metrics)) /
                              PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    // The number of lines is the frame height divided by ascent plus descent, rounded down and at
    // least 1: a 60-pixel frame with 17-pixel lines gives 3.
    const int lines = lineHeight > 0 ? static_cast<int>(std::floor(frame().height / lineHeight)) : 1;
    gtk_label_set_lines(GTK_LABEL(widget_), std::max(1, lines));
  }

  GtkWidget* widget_ = nullptr;
  GtkViewSystem::ContentPainter painter_;
  GtkWidget* hosted_ = nullptr;  // a widget of the embedder filling a web view
};

}  // namespace

struct GtkViewSystem::Ticker {
  GtkViewSystem* system;
  GtkWidget* toplevel;
};

GtkViewSystem::~GtkViewSystem() {
  if (completionSource_ != 0) g_source_remove(completionSource_);
  // Copied because removing a tick callback runs onTickerRemoved, which erases from tickers_.
  const std::map<GtkWidget*, guint> tickers = tickers_;
  for (const auto& [toplevel, id] : tickers) gtk_widget_remove_tick_callback(toplevel, id);
}

std::shared_ptr<View> GtkViewSystem::makeView(ViewKind kind) {
  return std::make_shared<GtkView>(*this, kind);
}

double GtkViewSystem::now() const {
  // Seconds on the monotonic clock, the same base as the frame clock's time used in onTick.
  return static_cast<double>(g_get_monotonic_time()) / 1e6;
}

GtkWidget* GtkViewSystem::widgetOf(const View& view) {
  return static_cast<const GtkView&>(view).widget();
}

void GtkViewSystem::hostWidget(View& view, GtkWidget* widget) {
  if (view.kind() != ViewKind::web) return;
  static_cast<GtkView&>(view).host(widget);
}

Rect GtkViewSystem::allocationInSuperview(const View& view) {
  GtkAllocation own;
  gtk_widget_get_allocation(widgetOf(view), &own);
  Rect rect{static_cast<double>(own.x), static_cast<double>(own.y), static_cast<double>(own.width),
            static_cast<double>(own.height)};
  const View* superview = view.superview();
  if (superview == nullptr || superview->kind() == ViewKind::scroll) return rect;  // viewport coordinates
  // The container widgets have no window, so GTK allocations are in the nearest windowed
  // ancestor's coordinates. Subtracting the superview's allocation makes them relative to it: a
  // child at (30, 50) in a superview at (10, 20) gives (20, 30).
  GtkAllocation parent;
  gtk_widget_get_allocation(widgetOf(*superview), &parent);
  rect.x -= parent.x;
  rect.y -= parent.y;
  return rect;
}

void GtkViewSystem::setContentPainter(View& view, ContentPainter painter) {
  static_cast<GtkView&>(view).setPainter(std::move(painter));
}

void GtkViewSystem::animationsStarted() {
  scheduleCompletion();
  for (const std::shared_ptr<View>& view : animatedViews()) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(widgetOf(*view));
    // Views not yet inside a window are skipped, and a window that already has a tick callback
    // gets no second one.
    if (!gtk_widget_is_toplevel(toplevel) || tickers_.contains(toplevel)) continue;
    // The Ticker is freed by onTickerRemoved when GTK drops the callback.
    auto* ticker = new Ticker{this, toplevel};
    tickers_[toplevel] = gtk_widget_add_tick_callback(toplevel, onTick, ticker, onTickerRemoved);
  }
}

gboolean GtkViewSystem::onTick(GtkWidget* /*widget*/, GdkFrameClock* clock, gpointer data) {
  GtkViewSystem* system = static_cast<Ticker*>(data)->system;
  const gint64 started = g_get_monotonic_time();
  system->sampleAnimations(static_cast<double>(gdk_frame_clock_get_frame_time(clock)) / 1e6);
  ++system->statistics_.ticks;
  system->statistics_.seconds += static_cast<double>(g_get_monotonic_time() - started) / 1e6;
  // Returning G_SOURCE_REMOVE once nothing animates ends the callback, and onTickerRemoved then
  // forgets this window.
  return system->animatedViews().empty() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

void GtkViewSystem::onTickerRemoved(gpointer data) {
  auto* ticker = static_cast<Ticker*>(data);
  ticker->system->tickers_.erase(ticker->toplevel);
  delete ticker;
}

void GtkViewSystem::scheduleCompletion() {
  // Any pending timeout is replaced, so at most one completion timeout is pending at a time.
  if (completionSource_ != 0) {
    g_source_remove(completionSource_);
    completionSource_ = 0;
  }
  const std::optional<double> next = nextCompletion();
  if (!next) return;
  const double wait = std::max(0.0, *next - now());
  // Rounded up to whole milliseconds: 0.0123 s left gives 13 ms, and a time already past gives 0.
  const auto milliseconds = static_cast<guint>(std::ceil(wait * 1000));
  completionSource_ = g_timeout_add(milliseconds, onCompletionDue, this);
}

gboolean GtkViewSystem::onCompletionDue(gpointer data) {
  auto* system = static_cast<GtkViewSystem*>(data);
  // Cleared first because returning G_SOURCE_REMOVE ends this source. A new timeout is set
  // afterwards only when nothing during sampling or completion has already scheduled one.
  system->completionSource_ = 0;
  const double time = system->now();
  system->sampleAnimations(time);
  // A timeout may fire a little before its millisecond; a group that close to its end is due.
  system->completeDue(time + 0.001);
  if (system->completionSource_ == 0) system->scheduleCompletion();
  return G_SOURCE_REMOVE;
}

}  // namespace tovi::platform
