#pragma once
// GtkViewSystem: views as GTK 3 widgets. Box, video and web views are ToviViewContainers, a scroll
// view is a GtkScrolledWindow around its document view (vertical scroller always shown), a text view
// a GtkLabel. Alpha is the widget's opacity, hidden its child visibility.
//
//   GtkViewSystem views;
//   auto root = views.makeBox();
//   gtk_container_add(GTK_CONTAINER(window), GtkViewSystem::widgetOf(*root));  // takes the window's size
//
// Animations are sampled by a frame-clock tick callback on the toplevels of the animated views while
// they run; completions run on a GLib timeout at their end, so a window that is not mapped still
// completes. Main thread only (the GLib main context's thread).

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/views.h"

namespace tovi::platform {

class GtkViewSystem final : public ViewSystem {
 public:
  GtkViewSystem() = default;
  ~GtkViewSystem() override;

  std::shared_ptr<View> makeView(ViewKind kind) override;
  // g_get_monotonic_time in seconds, the clock of the frame clocks.
  double now() const override;

  // The widget of a view made by a GtkViewSystem.
  static GtkWidget* widgetOf(const View& view);
  // A web view shows `widget` (the embedder's web view widget) filling its frame, behind its subviews.
  static void hostWidget(View& view, GtkWidget* widget);
  // Where the view's widget was allocated inside its superview's widget (a document view inside
  // its scroll view's content).
  static Rect allocationInSuperview(const View& view);

  // What a video view paints below its subviews, at its allocated size (its alpha is applied after);
  // without a painter it is black. The view repaints at once.
  using ContentPainter = std::function<void(cairo_t* cr, int width, int height)>;
  static void setContentPainter(View& view, ContentPainter painter);

  struct TickStatistics {
    std::uint64_t ticks = 0;
    double seconds = 0;  // spent sampling animations in tick callbacks
  };
  TickStatistics tickStatistics() const { return statistics_; }

 private:
  struct Ticker;
  void animationsStarted() override;
  void scheduleCompletion();
  static gboolean onTick(GtkWidget* widget, GdkFrameClock* clock, gpointer data);
  static void onTickerRemoved(gpointer data);
  static gboolean onCompletionDue(gpointer data);

  guint completionSource_ = 0;
  std::map<GtkWidget*, guint> tickers_;  // toplevel → tick callback id
  TickStatistics statistics_;
};

}  // namespace tovi::platform
