#include "host/raw_pointer_motion.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <utility>
#include <vector>

namespace tovi::host {

namespace {

// Sets or clears XI_RawMotion in this client's selection on the root window for all devices: raw
// events come from the slave devices (XTest's virtual one among them). GDK selects other events
// there for the same device id, and a new selection replaces the old, so its bits are kept.
bool selectRawMotion(Display* xdisplay, bool on) {
  const Window root = DefaultRootWindow(xdisplay);
  std::vector<unsigned char> bits(XIMaskLen(XI_LASTEVENT), 0);
  int count = 0;
  if (XIEventMask* current = XIGetSelectedEvents(xdisplay, root, &count)) {
    for (int i = 0; i < count; ++i) {
      if (current[i].deviceid != XIAllDevices) continue;
      for (int b = 0; b < current[i].mask_len && b < static_cast<int>(bits.size()); ++b)
        bits[b] = current[i].mask[b];
    }
    XFree(current);
  }
  if (on) {
    XISetMask(bits.data(), XI_RawMotion);
  } else {
    XIClearMask(bits.data(), XI_RawMotion);
  }
  XIEventMask mask{XIAllDevices, static_cast<int>(bits.size()), bits.data()};
  return XISelectEvents(xdisplay, root, &mask, 1) == Success;
}

}  // namespace

RawPointerMotion::RawPointerMotion(std::function<void()> onMotion) : onMotion_(std::move(onMotion)) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  int event = 0;
  int error = 0;
  if (!XQueryExtension(xdisplay, "XInputExtension", &opcode_, &event, &error)) return;
  // GDK has declared its XInput 2 version already; raw events need 2.1, and a server that has less
  // refuses the selection.
  gdk_x11_display_error_trap_push(display);
  const bool selected = selectRawMotion(xdisplay, true);
  if (gdk_x11_display_error_trap_pop(display) != 0 || !selected) return;
  gdk_window_add_filter(nullptr, &RawPointerMotion::filter, this);
  listening_ = true;
}

RawPointerMotion::~RawPointerMotion() {
  if (!listening_) return;
  gdk_window_remove_filter(nullptr, &RawPointerMotion::filter, this);
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  gdk_x11_display_error_trap_push(display);
  (void)selectRawMotion(GDK_DISPLAY_XDISPLAY(display), false);
  gdk_x11_display_error_trap_pop_ignored(display);
}

// GDK fetches a generic event's data before its filters run. Raw events have no GDK form: they go
// on to GDK, which drops them.
GdkFilterReturn RawPointerMotion::filter(GdkXEvent* native, GdkEvent* /*event*/, gpointer data) {
  auto* self = static_cast<RawPointerMotion*>(data);
  const auto* xevent = static_cast<const XEvent*>(native);
  if (xevent->type == GenericEvent && xevent->xcookie.extension == self->opcode_ &&
      xevent->xcookie.evtype == XI_RawMotion && self->onMotion_) {
    self->onMotion_();
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace tovi::host
