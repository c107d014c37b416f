#pragma once
// RawPointerMotion: reports pointer motion anywhere on the screen, not only over our windows, so that
// moving the mouse over another window also counts as activity. On X11 it listens to the raw motion
// of XInput 2 on the root window; elsewhere (or without XInput 2.1) it reports nothing and the
// windows' own motion events are all there is.
//
//   RawPointerMotion motion([this] { pointerMoved(); });
//
// Main thread only; `onMotion` runs there, from GDK's event dispatch.

#include <gdk/gdk.h>

#include <functional>

namespace tovi::host {

class RawPointerMotion {
 public:
  explicit RawPointerMotion(std::function<void()> onMotion);
  ~RawPointerMotion();
  RawPointerMotion(const RawPointerMotion&) = delete;
  RawPointerMotion& operator=(const RawPointerMotion&) = delete;

  // Whether raw motion is being listened to (X11 with XInput 2.1 or later).
  bool listening() const { return listening_; }

 private:
  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent* event, gpointer data);

  std::function<void()> onMotion_;
  int opcode_ = -1;
  bool listening_ = false;
};

}  // namespace tovi::host
