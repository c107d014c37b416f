#pragma once
// The host of `tovi-script`: there is no window, page or server. Each request is written to the log
// (the interpretation's diagnostics) and answered as a host without those would: "get_layout" gives
// the text "NULL", "send" never calls its callback (no page answers), "set_ws_server" gives a server
// that listens nowhere. As the desktop it reads resources from a folder given at start, writes a line
// for "open_folder" and answers open panels with the paths given at start, in order; with none left
// the panel counts as cancelled.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "library/desktop_host.h"
#include "library/host_interface.h"

namespace tovi::library {

struct HeadlessDesktopOptions {
  std::string resources = "resources";
  std::vector<std::string> picks;  // the answers of the open panels, in order
  // Receives the desktop's lines (there is no interpretation to ask); default: standard error.
  std::function<void(std::string_view line)> diagnosticSink;
};

class HeadlessHost final : public HostInterface, public DesktopHost {
 public:
  HeadlessHost() : HeadlessHost(HeadlessDesktopOptions{}) {}
  explicit HeadlessHost(HeadlessDesktopOptions options);

  values::Value getLayout(interpreter::PHPInterpretation& interpretation) override;
  void enterFullscreen(interpreter::PHPInterpretation& interpretation) override;
  void quitApplication(interpreter::PHPInterpretation& interpretation) override;
  void send(interpreter::PHPInterpretation& interpretation, const std::string& name,
            const values::PlainData& values, values::Ref<values::PHPScriptFunction> callback) override;
  void sendResult(interpreter::PHPInterpretation& interpretation, const std::string& pageScript) override;
  std::shared_ptr<WebSocketServerHandle> startWebSocketServer(
      interpreter::PHPInterpretation& interpretation, const std::string& host, double port,
      values::Ref<values::PHPScriptFunction> callback) override;

  std::string resourceFolder() const override { return resources_; }
  void revealInFileViewer(const std::string& path) override;
  void choosePath(const PathRequest& request,
                  std::function<void(std::vector<std::string> chosen)> completion) override;

 private:
  void diagnostic(std::string_view line) const;

  const std::string resources_;
  const std::function<void(std::string_view line)> diagnosticSink_;

  std::mutex mutex_;
  // -- protected by mutex_
  std::deque<std::string> picks_;
};

}  // namespace tovi::library
