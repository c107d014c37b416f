/*
 * Hosts the content layout in a GTK window. The constructor puts a box view into the window as its
 * main visual and listens for its size changes. attach starts the layout on that visual, places
 * the page and the window container, and hands the container's item to the interpretation. A
 * one-shot timer and each real size change trigger a recalculation.
 */
#include "layout/gtk/gtk_layout_window.h"

#include "interpreter/interpretation.h"

namespace tovi::layout {

GtkLayoutWindow::GtkLayoutWindow(GtkWidget* window, platform::GtkViewSystem& views,
                                 platform::MainQueue& mainQueue)
    : window_(window), mainVisual_(views.makeBox()), layout_(ContentLayout::create(views, mainQueue)) {
  mainVisual_->setAutoresizingMask(platform::kFlexibleWidth | platform::kFlexibleHeight);
  gtk_container_add(GTK_CONTAINER(window_), platform::GtkViewSystem::widgetOf(*mainVisual_));
  // This object is the signal's user data. The destructor disconnects the handler, so it never
  // runs on a destroyed object.
  sizeHandler_ = g_signal_connect(platform::GtkViewSystem::widgetOf(*mainVisual_), "size-allocate",
                                  G_CALLBACK(&GtkLayoutWindow::onSizeAllocate), this);
}

GtkLayoutWindow::~GtkLayoutWindow() {
  // The timer is cancelled first. Its callback holds only a weak pointer, so a late firing would
  // find no layout anyway.
  settledTimer_.cancel();
  g_signal_handler_disconnect(platform::GtkViewSystem::widgetOf(*mainVisual_), sizeHandler_);
  layout_.reset();
}

void GtkLayoutWindow::attach(values::Ref<interpreter::PHPInterpretation> interpretation,
                             std::shared_ptr<platform::View> web) {
  layout_->setInterpretation(interpretation);
  layout_->setWeb(web);
  layout_->setMainView(mainVisual_);
  layout_->start();
  // The page is added after start, and setWebViewAbove then reorders the main visual's children.
  if (web) mainVisual_->addSubview(web);
  if (interpretation) interpretation->setMainLayoutItem(layout_->windowContainerItem());
  layout_->setWindow(this);
  layout_->setWebViewAbove();
  std::weak_ptr<ContentLayout> weak = layout_;
  // The recalculation runs once, 700 ms later, for a window whose size settles late, and only if
  // the layout still exists.
  settledTimer_ = layout_->mainQueue().startTimer(kSettledLayoutDelay, platform::TimerRepeat::once, [weak] {
    if (std::shared_ptr<ContentLayout> layout = weak.lock()) layout->recalculateLayout();
  });
}

void GtkLayoutWindow::adoptInterpretation(values::Ref<interpreter::PHPInterpretation> interpretation) {
  layout_->setInterpretation(interpretation);
  if (interpretation) interpretation->setMainLayoutItem(layout_->windowContainerItem());
}

void GtkLayoutWindow::makeFirstResponder(platform::View& view) {
  GtkWidget* widget = platform::GtkViewSystem::widgetOf(view);
  gtk_widget_set_can_focus(widget, TRUE);
  gtk_widget_grab_focus(widget);
}

void GtkLayoutWindow::onSizeAllocate(GtkWidget* /*widget*/, GdkRectangle* allocation, gpointer data) {
  auto* self = static_cast<GtkLayoutWindow*>(data);
  // The size starts at -1 by -1, so the first allocation always triggers a recalculation, and
  // repeats of the same size do not.
  if (allocation->width == self->width_ && allocation->height == self->height_) return;
  self->width_ = allocation->width;
  self->height_ = allocation->height;
  // The frame is passed, but recalculateLayout ignores it and reads the size through contentFrame.
  self->layout_->recalculateLayout(self->mainVisual_->frame());
}

}  // namespace tovi::layout
