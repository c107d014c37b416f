/*
 * Defines a GTK container widget type whose layout and painting are decided by a delegate, the
 * view it shows. Add, remove and the public setter all go through viewContainerSetChildren, which
 * parents and unparents widgets and queues a resize. On allocation, a root container reports its
 * size, then places each child at the frame the delegate gives, while a flag marks the pass.
 * Drawing paints the delegate's content or black, then the children above it.
 */
#include "platform/gtk/gtk_view_container.h"

#include <algorithm>

namespace tovi::platform {

namespace {

// GType lays out the instance memory without running a C++ constructor, so the vector is created
// in containerInit and deleted in containerFinalize.
struct ToviViewContainer {
  GtkContainer parent;
  ViewContainerDelegate* delegate;
  std::vector<GtkWidget*>* children;  // back to front
  bool allocating;
};

struct ToviViewContainerClass {
  GtkContainerClass parentClass;
};

GType viewContainerType();

ToviViewContainer* self(gpointer widget) {
  return G_TYPE_CHECK_INSTANCE_CAST(widget, viewContainerType(), ToviViewContainer);
}

gpointer parentClass = nullptr;

void containerInit(GTypeInstance* instance, gpointer /*klass*/) {
  ToviViewContainer* container = self(instance);
  container->delegate = nullptr;
  container->children = new std::vector<GtkWidget*>();
  container->allocating = false;
  gtk_widget_set_has_window(GTK_WIDGET(instance), FALSE);
}

void containerFinalize(GObject* object) {
  delete self(object)->children;
  G_OBJECT_CLASS(parentClass)->finalize(object);
}

void containerAdd(GtkContainer* container, GtkWidget* child) {
  std::vector<GtkWidget*> children = *self(container)->children;
  children.push_back(child);
  viewContainerSetChildren(GTK_WIDGET(container), children);
}

void containerRemove(GtkContainer* container, GtkWidget* child) {
  std::vector<GtkWidget*> children = *self(container)->children;
  // Removes every occurrence of the child; a widget not in the list changes nothing but causes a
  // new resize and draw request.
  std::erase(children, child);
  viewContainerSetChildren(GTK_WIDGET(container), children);
}

void containerForall(GtkContainer* container, gboolean /*includeInternals*/, GtkCallback callback,
                     gpointer data) {
  // The callback may remove children (destruction does): walk a copy.
  const std::vector<GtkWidget*> children = *self(container)->children;
  for (GtkWidget* child : children) callback(child, data);
}

GType containerChildType(GtkContainer* /*container*/) {
  return GTK_TYPE_WIDGET;
}

void preferredSize(GtkWidget* widget, bool horizontal, gint* minimum, gint* natural) {
  int width = 0;
  int height = 0;
  bool document = false;
  if (ViewContainerDelegate* delegate = self(widget)->delegate) delegate->ownSize(&width, &height, &document);
  // The natural size is the view's frame size. The minimum is 0, so a parent may shrink the
  // container, except for a scroll view's document, whose minimum is its full size. With no
  // delegate, both are 0.
  const int size = horizontal ? width : height;
  *natural = size;
  *minimum = document ? size : 0;
}

void preferredWidth(GtkWidget* widget, gint* minimum, gint* natural) {
  preferredSize(widget, true, minimum, natural);
}

void preferredHeight(GtkWidget* widget, gint* minimum, gint* natural) {
  preferredSize(widget, false, minimum, natural);
}

void containerSizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
  gtk_widget_set_allocation(widget, allocation);
  ToviViewContainer* container = self(widget);
  ViewContainerDelegate* delegate = container->delegate;
  container->allocating = true;
  // Only a container whose parent is neither another view container nor a scroll view's viewport
  // counts as a window's root and reports its size. The allocating flag, set just before, lets
  // frameChanged skip queuing another allocation.
  if (delegate != nullptr && gtk_widget_get_parent(widget) != nullptr &&
      !G_TYPE_CHECK_INSTANCE_TYPE(gtk_widget_get_parent(widget), viewContainerType()) &&
      !GTK_IS_VIEWPORT(gtk_widget_get_parent(widget))) {
    delegate->rootAllocated(allocation->width, allocation->height);
  }
  const std::vector<GtkWidget*> children = *container->children;
  for (GtkWidget* child : children) {
    GdkRectangle frame{0, 0, 0, 0};
    // Children the delegate gives no frame for get no allocation in this pass.
    if (delegate == nullptr || !delegate->childFrame(child, &frame)) continue;
    GtkRequisition minimum;
    gtk_widget_get_preferred_size(child, &minimum, nullptr);  // GTK wants sizes asked before allocating
    // Frames are in the container's coordinates. The container has no window of its own, so each
    // child's allocation is offset by the container's own position, and negative sizes become 0.
    GtkAllocation place{allocation->x + frame.x, allocation->y + frame.y, std::max(0, frame.width),
                        std::max(0, frame.height)};
    gtk_widget_size_allocate(child, &place);
  }
  container->allocating = false;
}

gboolean containerDraw(GtkWidget* widget, cairo_t* cr) {
  ViewContainerDelegate* delegate = self(widget)->delegate;
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  // Content comes first, so the children drawn by the parent class appear above it. Black fills
  // the area only when the delegate painted nothing and asks for black.
  if (delegate != nullptr && !delegate->paintContent(cr, width, height) && delegate->paintsBlack()) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
  }
  return GTK_WIDGET_CLASS(parentClass)->draw(widget, cr);
}

void containerClassInit(gpointer klass, gpointer /*data*/) {
  parentClass = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = containerFinalize;
  GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
  widgetClass->get_preferred_width = preferredWidth;
  widgetClass->get_preferred_height = preferredHeight;
  widgetClass->size_allocate = containerSizeAllocate;
  widgetClass->draw = containerDraw;
  GtkContainerClass* containerClass = GTK_CONTAINER_CLASS(klass);
  containerClass->add = containerAdd;
  containerClass->remove = containerRemove;
  containerClass->forall = containerForall;
  containerClass->child_type = containerChildType;
}

// The type is registered on first use; later calls return the same type.
GType viewContainerType() {
  static GType type = 0;
  if (type == 0) {
    type = g_type_register_static_simple(
        GTK_TYPE_CONTAINER, "ToviViewContainer", sizeof(ToviViewContainerClass), containerClassInit,
        sizeof(ToviViewContainer), containerInit, static_cast<GTypeFlags>(0));
  }
  return type;
}

}  // namespace

GtkWidget* viewContainerNew(ViewContainerDelegate* delegate) {
  GtkWidget* widget = GTK_WIDGET(g_object_new(viewContainerType(), nullptr));
  self(widget)->delegate = delegate;
  return widget;
}

void viewContainerDetach(GtkWidget* container) {
  self(container)->delegate = nullptr;
}

void viewContainerSetChildren(GtkWidget* widget, const std::vector<GtkWidget*>& children) {
  ToviViewContainer* container = self(widget);
  const std::vector<GtkWidget*> old = *container->children;
  *container->children = children;
  for (GtkWidget* child : old) {
    if (std::find(children.begin(), children.end(), child) == children.end()) gtk_widget_unparent(child);
  }
  for (GtkWidget* child : children) {
    if (std::find(old.begin(), old.end(), child) == old.end()) gtk_widget_set_parent(child, widget);
  }
  gtk_widget_queue_resize(widget);
  gtk_widget_queue_draw(widget);
}

bool viewContainerAllocating(GtkWidget* container) {
  return self(container)->allocating;
}

}  // namespace tovi::platform
