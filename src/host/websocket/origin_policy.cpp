#include "host/websocket/origin_policy.h"

#include <boost/asio/ip/address.hpp>
#include <string>

namespace tovi::host {

namespace {

// Only ASCII letters are lowered; every other byte is copied unchanged.
std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

// The host of "scheme://host[:port]" without brackets; empty when the origin has no such shape.
std::string originHost(std::string_view origin) {
  const std::size_t scheme = origin.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = origin.substr(scheme + 3);
  rest = rest.substr(0, rest.find('/'));
  // A bracketed IPv6 host such as "[::1]:8080" yields "::1"; anything after the bracket other than
  // a port makes the origin malformed.
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return {};
    const std::string_view after = rest.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return {};
    return lowered(rest.substr(1, close - 1));
  }
  return lowered(rest.substr(0, rest.find(':')));
}

bool isLoopback(const std::string& host) {
  if (host == "localhost") return true;
  boost::system::error_code error;
  const boost::asio::ip::address address = boost::asio::ip::make_address(host, error);
  return !error && address.is_loopback();
}

}  // namespace

bool originAllowed(std::string_view origin, std::string_view boundAddress) {
  if (origin.empty() || origin == "null") return true;
  const std::string text = lowered(origin);
  if (text.starts_with("file://")) return true;
  const std::string host = originHost(text);
  if (host.empty()) return false;
  return isLoopback(host) || host == lowered(boundAddress);
}

}  // namespace tovi::host
