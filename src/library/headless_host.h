#pragma once
// The host of `tovi-script`: there is no window, page or server. Each request is written to the log
// (the interpretation's diagnostics) and answered as a host without those would: "get_layout" gives
// the text "NULL", "send" never calls its callback (no page answers), "set_ws_server" gives a server
// that listens nowhere.

#include "library/host_interface.h"

namespace tovi::library {

class HeadlessHost final : public HostInterface {
 public:
  values::Value getLayout(interpreter::PHPInterpretation& interpretation) override;
  void enterFullscreen(interpreter::PHPInterpretation& interpretation) override;
  void quitApplication(interpreter::PHPInterpretation& interpretation) override;
  void send(interpreter::PHPInterpretation& interpretation, const std::string& name,
            const values::PlainData& values, values::Ref<values::PHPScriptFunction> callback) override;
  void sendResult(interpreter::PHPInterpretation& interpretation, const std::string& pageScript) override;
  std::shared_ptr<WebSocketServerHandle> startWebSocketServer(
      interpreter::PHPInterpretation& interpretation, const std::string& host, double port,
      values::Ref<values::PHPScriptFunction> callback) override;
};

}  // namespace tovi::library
