#pragma once
// Which web pages may open a connection. A browser lets any site it shows open a WebSocket to this
// machine and says which site in the Origin header, so a foreign origin is refused; clients that are
// not browsers send no Origin at all.

#include <string_view>

namespace tovi::host {

// Allowed: no Origin, "null" (sandboxed or local documents), file:// pages, and pages whose host is a
// loopback address ("localhost" included) or the address the server is bound to.
bool originAllowed(std::string_view origin, std::string_view boundAddress);

}  // namespace tovi::host
