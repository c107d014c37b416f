#pragma once
// WSServer: the WebSocket server behind "set_ws_server". It listens on a thread of its own that never
// runs script code: the server's events reach the program as queued calls (the callback hears [1]
// when listening, [0] once stopped or when it could not listen; connections go to
// "__add_ws_connection" of "base_instance"; messages to the connection's callbacks).
//
//   auto server = std::make_shared<WSServer>(interpretation);
//   server->initServer("127.0.0.1", 8080, callback);   // returns at once
//   ...
//   server->close();   // the port is free again when it returns

#include <memory>
#include <string>
#include <thread>

#include "library/websocket_servers.h"
#include "values/script_function.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::host {

class WSServerCore;

class WSServer final : public library::WebSocketServerHandle {
 public:
  explicit WSServer(values::Ref<interpreter::PHPInterpretation> interpretation);
  // Closes the server and waits for its thread (the connections' closing handshakes).
  ~WSServer() override;
  WSServer(const WSServer&) = delete;
  WSServer& operator=(const WSServer&) = delete;

  // Starts the server thread: resolve, bind, listen. An empty host is loopback; the port must be a
  // whole number in 0...65535 (0: a free port). Once only.
  void initServer(const std::string& host, double port, values::Ref<values::PHPScriptFunction> callback);
  // Stops accepting and closes every connection (1001); returns once the listening socket is closed.
  void close() override;

 private:
  values::Ref<interpreter::PHPInterpretation> interpretation_;
  std::shared_ptr<WSServerCore> core_;
  std::thread thread_;
};

// The servers of the app and of `tovi-script`.
class WSServers final : public library::WebSocketServers {
 public:
  std::shared_ptr<library::WebSocketServerHandle> startWebSocketServer(
      interpreter::PHPInterpretation& interpretation, const std::string& host, double port,
      values::Ref<values::PHPScriptFunction> callback) override;
};

}  // namespace tovi::host
