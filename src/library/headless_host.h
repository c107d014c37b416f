#pragma once
// The host of `tovi-script` and the tests: there is no window, page, server or file manager. Each
// request is written to the log (the interpretation's diagnostics, or the host's own sink where no
// interpretation is at hand) and answered as a host without those would: "get_layout" gives the text
// "NULL", "send" never calls its callback (no page answers), "set_ws_server" goes to the servers
// given at start (or gives one that listens nowhere), "quit_application" closes the interpretation's
// server so the run can end; extra windows are only recorded. Open panels are answered with the paths given
// at start, in order; with none left a panel counts as cancelled.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/host_services.h"

namespace tovi::library {

struct HeadlessHostOptions {
  // The folder "read_text" reads from (`--resources`).
  std::string resourceFolder;
  // The answers of the open panels, in order (`--pick`).
  std::vector<std::string> picks;
  // The servers behind "set_ws_server" (`tovi-script` passes the real ones); none: servers that
  // listen nowhere. "quit_application" closes the servers of its interpretation.
  std::shared_ptr<WebSocketServers> webSocketServers = nullptr;
  // Receives the lines of requests that come without an interpretation; default: standard error.
  std::function<void(std::string_view line)> diagnosticSink;
};

inline constexpr double kExtraWindowSize = 350;

class HeadlessHost final : public WindowHost, public PageHost, public WebSocketServers, public DesktopHost {
 public:
  explicit HeadlessHost(HeadlessHostOptions options = {});

  // The services of a new headless host.
  static HostServices services(HeadlessHostOptions options = {});

  values::Value getLayout(interpreter::PHPInterpretation& interpretation) override;
  void enterFullscreen(interpreter::PHPInterpretation& interpretation) override;
  void quitApplication(interpreter::PHPInterpretation& interpretation) override;
  // A recorded window: on the main thread the view leaves its superview and takes the window's
  // 350 x 350 frame; it stays in the record while it lives.
  bool addNewWindow(interpreter::PHPInterpretation& interpretation,
                    std::shared_ptr<platform::View> view) override;
  // The views of the recorded windows that still live, oldest first.
  std::vector<std::shared_ptr<platform::View>> extraWindowViews();

  void send(interpreter::PHPInterpretation& interpretation, const std::string& name,
            const values::PlainData& values, values::Ref<values::PHPScriptFunction> callback) override;
  void sendResult(interpreter::PHPInterpretation& interpretation, const std::string& pageScript) override;

  std::shared_ptr<WebSocketServerHandle> startWebSocketServer(
      interpreter::PHPInterpretation& interpretation, const std::string& host, double port,
      values::Ref<values::PHPScriptFunction> callback) override;

  std::string resourceFolder() const override { return options_.resourceFolder; }
  void revealInFileViewer(const std::string& path) override;
  // Answered at once, on the calling thread.
  void choosePath(const PathRequest& request,
                  std::function<void(std::vector<std::string> chosen)> completion) override;

 private:
  void diagnostic(std::string_view line) const;

  const HeadlessHostOptions options_;

  std::mutex mutex_;
  // -- protected by mutex_
  std::deque<std::string> picks_;
  std::vector<std::weak_ptr<platform::View>> extraWindows_;
  std::vector<std::pair<const interpreter::PHPInterpretation*, std::weak_ptr<WebSocketServerHandle>>>
      servers_;
};

}  // namespace tovi::library
