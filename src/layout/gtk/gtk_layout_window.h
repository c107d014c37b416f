#pragma once
// GtkLayoutWindow: the content layout in a GTK window, as the app builds its main window. The window's
// child becomes the main visual (a box view that takes the window's content size); the content layout
// starts on it, the page (when given) goes on top, the window container's item is handed to the
// interpretation, the window container comes in front, and the layout is recalculated 0.7 s later and
// whenever the window's size changes.
//
//   GtkLayoutWindow window(gtkWindow, views, mainQueue);
//   window.attach(interpretation, webView);   // before the program starts
//
// Main thread only; the GTK window must outlive this object.

#include <gtk/gtk.h>

#include <memory>

#include "layout/content_layout.h"
#include "platform/gtk/gtk_views.h"
#include "platform/timer.h"

namespace tovi::layout {

// The recalculation after launch, for a window that settles its size late.
inline constexpr std::chrono::milliseconds kSettledLayoutDelay{700};

class GtkLayoutWindow final : public LayoutWindow {
 public:
  GtkLayoutWindow(GtkWidget* window, platform::GtkViewSystem& views, platform::MainQueue& mainQueue);
  ~GtkLayoutWindow() override;
  GtkLayoutWindow(const GtkLayoutWindow&) = delete;
  GtkLayoutWindow& operator=(const GtkLayoutWindow&) = delete;

  // The start-up of the layout (`web` may be null). Again after a restart with the new
  // interpretation: the window container's new item is handed to it.
  void attach(values::Ref<interpreter::PHPInterpretation> interpretation,
              std::shared_ptr<platform::View> web);
  void adoptInterpretation(values::Ref<interpreter::PHPInterpretation> interpretation);

  platform::Rect contentFrame() const override { return mainVisual_->frame(); }
  void makeFirstResponder(platform::View& view) override;

  const std::shared_ptr<platform::View>& mainVisual() const { return mainVisual_; }
  const std::shared_ptr<ContentLayout>& layout() const { return layout_; }

 private:
  static void onSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);

  GtkWidget* window_;
  std::shared_ptr<platform::View> mainVisual_;
  std::shared_ptr<ContentLayout> layout_;
  platform::Timer settledTimer_;
  gulong sizeHandler_ = 0;
  int width_ = -1;
  int height_ = -1;
};

}  // namespace tovi::layout
