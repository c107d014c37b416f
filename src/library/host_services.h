#pragma once
// The application around the scripts, by concern. The library's native globals are made from it
// (library/native_globals.h), and each native object keeps only the interfaces it uses. The app fills
// it with its window, bridge, servers and desktop; `tovi-script` and tests with a headless host
// (headless_host.h), which implements all four.

#include <memory>

#include "library/desktop_host.h"
#include "library/page_host.h"
#include "library/websocket_servers.h"
#include "library/window_host.h"

namespace tovi::library {

struct HostServices {
  std::shared_ptr<WindowHost> window;
  std::shared_ptr<PageHost> page;
  std::shared_ptr<WebSocketServers> webSocketServers;
  std::shared_ptr<DesktopHost> desktop;

  // Every concern served by one object that implements them all.
  template <typename Host>
  static HostServices allOf(const std::shared_ptr<Host>& host) {
    return {host, host, host, host};
  }
};

}  // namespace tovi::library
