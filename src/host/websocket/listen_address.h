#pragma once
// Where "set_ws_server" may listen: the host and port a script gives, checked before anything binds.

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace tovi::host {

struct ListenAddress {
  std::string host;
  std::uint16_t port = 0;  // 0: the system picks a free port
};

// An empty host means loopback (a server nobody asked to expose stays on this machine); the port must
// be a whole number in 0...65535 (70000 is refused, never wrapped).
Result<ListenAddress> listenAddress(const std::string& host, double port);

// True for the hosts that expose the server on every interface ("0.0.0.0", "::").
bool listensEverywhere(const std::string& host);

}  // namespace tovi::host
