#pragma once
// What the core built-ins need of the application around the scripts: the window, the page and the
// WebSocket server. The application implements it with its window and web view; `tovi-script` uses
// the headless host (headless_host.h). Calls arrive on workers of the interpretation queue; an
// implementation moves user-interface work to the main thread itself and does not wait for it.

#include <memory>
#include <string>

#include "values/json_conversion.h"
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
  // Stops listening and closes the server's connections.
  virtual void close() = 0;
};

class HostInterface {
 public:
  virtual ~HostInterface() = default;

  // "get_layout": the interpretation's main layout item, or nothing when there is none.
  virtual values::Value getLayout(interpreter::PHPInterpretation& interpretation) = 0;
  // "enter_fullscreen": toggles full screen of the application's first window.
  virtual void enterFullscreen(interpreter::PHPInterpretation& interpretation) = 0;
  // "quit_application": asks the application to terminate.
  virtual void quitApplication(interpreter::PHPInterpretation& interpretation) = 0;
  // "send": a message to the page through the web message bridge; callback (may be null) is the
  // script function that receives the page's answer.
  virtual void send(interpreter::PHPInterpretation& interpretation, const std::string& name,
                    const values::PlainData& values, values::Ref<values::PHPScriptFunction> callback) = 0;
  // "send_result": the page script "app.receive_messages('<base64>');" to evaluate in the
  // interpretation's web view; no result is awaited.
  virtual void sendResult(interpreter::PHPInterpretation& interpretation, const std::string& pageScript) = 0;
  // "set_ws_server": a new WebSocket server bound to the interpretation, started on host and port,
  // reporting to callback. The previous server has been closed already.
  virtual std::shared_ptr<WebSocketServerHandle> startWebSocketServer(
      interpreter::PHPInterpretation& interpretation, const std::string& host, double port,
      values::Ref<values::PHPScriptFunction> callback) = 0;
};

}  // namespace tovi::library
