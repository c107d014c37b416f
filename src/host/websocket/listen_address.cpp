/*
 * Turns a script's host and port into a ListenAddress: an empty host becomes loopback, a port that
 * is not a whole number in range is refused, and wildcard hosts are recognised so they can be
 * logged.
 */
#include "host/websocket/listen_address.h"

#include <cmath>
#include <sstream>

namespace tovi::host {

Result<ListenAddress> listenAddress(const std::string& host, double port) {
  // The values -1, 65536 and 80.5 are all refused here, so the cast below only ever sees an exact
  // value in range.
  if (!std::isfinite(port) || port != std::floor(port) || port < 0 || port > 65535) {
    std::ostringstream text;
    text << "the port " << port << " is not a whole number in 0...65535";
    return Error{text.str()};
  }
  return ListenAddress{host.empty() ? std::string("127.0.0.1") : host, static_cast<std::uint16_t>(port)};
}

bool listensEverywhere(const std::string& host) {
  return host == "0.0.0.0" || host == "::" || host == "[::]";
}

}  // namespace tovi::host
