#pragma once
// What "set_ws_server" needs of the application: WebSocket servers bound to an interpretation. The app
// and `tovi-script` implement it with the real server; calls arrive on workers of the interpretation
// queue and never wait for the network.

#include <memory>
#include <string>

#include "values/script_function.h"
#include "values/value.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::library {

// A running WebSocket server started by "set_ws_server".
class WebSocketServerHandle {
 public:
  virtual ~WebSocketServerHandle() = default;
  // Stops listening and closes the server's connections; returns when the port is free again.
  virtual void close() = 0;
};

class WebSocketServers {
 public:
  virtual ~WebSocketServers() = default;
  // A new server bound to the interpretation, started on host and port, reporting to callback
  // ([1] listening, [0] stopped or failed). The interpretation's previous server has been closed.
  virtual std::shared_ptr<WebSocketServerHandle> startWebSocketServer(
      interpreter::PHPInterpretation& interpretation, const std::string& host, double port,
      values::Ref<values::PHPScriptFunction> callback) = 0;
};

}  // namespace tovi::library
