#pragma once
// ToviViewContainer: the GTK container widget behind box, video and web views. It places its
// children at their views' frames in subview order (back to front), ignoring what they request, and
// asks for its own view's frame size. A video view paints its player's picture, or black.

#include <gtk/gtk.h>

#include <vector>

namespace tovi::platform {

class View;

// What the container needs of the view it shows.
struct ViewContainerDelegate {
  virtual ~ViewContainerDelegate() = default;
  // The frame of the view shown by `child` (a widget of this container), in this container.
  virtual bool childFrame(GtkWidget* child, GdkRectangle* frame) = 0;
  // The own frame size and whether the container is a scroll view's document (then the size is
  // also its minimum, so the scroll view scrolls over all of it).
  virtual void ownSize(int* width, int* height, bool* document) = 0;
  // The container was given a size while its view has no superview (it is a window's root).
  virtual void rootAllocated(int width, int height) = 0;
  virtual bool paintsBlack() = 0;
  // Paints the container's own content below its children (a video view's picture); false leaves
  // it to paintsBlack.
  virtual bool paintContent(cairo_t* /*cr*/, int /*width*/, int /*height*/) { return false; }
};

GtkWidget* viewContainerNew(ViewContainerDelegate* delegate);
// Forgets the delegate (its view is going away).
void viewContainerDetach(GtkWidget* container);
// Takes `children` as the container's children, back to front: widgets no longer listed are
// unparented, new ones parented.
void viewContainerSetChildren(GtkWidget* container, const std::vector<GtkWidget*>& children);
// True while the container allocates its children (frame changes then need no new allocation).
bool viewContainerAllocating(GtkWidget* container);

}  // namespace tovi::platform
