#pragma once
// The host of `tovi-script` and the tests: there is no window, page, server or file manager. Each
// request is written to the log (the interpretation's diagnostics, or the host's own sink where no
// interpretation is at hand) and answered as a host without those would: "get_layout" gives the text
// "NULL", "send" never calls its callback (no page answers), "set_ws_server" gives a server that
// listens nowhere, an open panel is cancelled.

#include <functional>
#include <string>
#include <string_view>

#include "library/host_services.h"

namespace tovi::library {

struct HeadlessHostOptions {
  // The folder "read_text" reads from (`--resources`).
  std::string resourceFolder;
  // Receives the lines of requests that come without an interpretation; default: standard error.
  std::function<void(std::string_view line)> diagnosticSink;
};

class HeadlessHost final : public WindowHost, public PageHost, public WebSocketServers, public DesktopHost {
 public:
  explicit HeadlessHost(HeadlessHostOptions options = {});

  // The services of a new headless host.
  static HostServices services(HeadlessHostOptions options = {});

  values::Value getLayout(interpreter::PHPInterpretation& interpretation) override;
  void enterFullscreen(interpreter::PHPInterpretation& interpretation) override;
  void quitApplication(interpreter::PHPInterpretation& interpretation) override;

  void send(interpreter::PHPInterpretation& interpretation, const std::string& name,
            const values::PlainData& values, values::Ref<values::PHPScriptFunction> callback) override;
  void sendResult(interpreter::PHPInterpretation& interpretation, const std::string& pageScript) override;

  std::shared_ptr<WebSocketServerHandle> startWebSocketServer(
      interpreter::PHPInterpretation& interpretation, const std::string& host, double port,
      values::Ref<values::PHPScriptFunction> callback) override;

  std::string resourceFolder() const override { return options_.resourceFolder; }
  void revealInFileViewer(const std::string& path) override;
  // Cancelled at once, on the calling thread.
  void choosePath(const PathRequest& request,
                  std::function<void(std::vector<std::string> chosen)> completion) override;

 private:
  void diagnostic(std::string_view line) const;

  const HeadlessHostOptions options_;
};

}  // namespace tovi::library
