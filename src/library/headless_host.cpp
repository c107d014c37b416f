#include "library/headless_host.h"

#include <iostream>

#include "interpreter/interpretation.h"
#include "values/text.h"

namespace tovi::library {

using interpreter::PHPInterpretation;

namespace {

class HeadlessWebSocketServer final : public WebSocketServerHandle {
 public:
  // The handle lives in the interpretation's "object", so it never outlives the interpretation.
  HeadlessWebSocketServer(PHPInterpretation& interpretation, std::string address)
      : interpretation_(interpretation), address_(std::move(address)) {}
  void close() override { interpretation_.diagnostic("host: close the WebSocket server on " + address_); }

 private:
  PHPInterpretation& interpretation_;
  std::string address_;
};

}  // namespace

HeadlessHost::HeadlessHost(HeadlessHostOptions options) : options_(std::move(options)) {}

HostServices HeadlessHost::services(HeadlessHostOptions options) {
  return HostServices::allOf(std::make_shared<HeadlessHost>(std::move(options)));
}

void HeadlessHost::diagnostic(std::string_view line) const {
  if (options_.diagnosticSink) {
    options_.diagnosticSink(line);
  } else {
    std::cerr << line << std::endl;
  }
}

values::Value HeadlessHost::getLayout(PHPInterpretation& interpretation) {
  interpretation.diagnostic("host: get_layout (no window: NULL)");
  return values::Value::text(u"NULL");
}

void HeadlessHost::enterFullscreen(PHPInterpretation& interpretation) {
  interpretation.diagnostic("host: enter_fullscreen (no window)");
}

void HeadlessHost::quitApplication(PHPInterpretation& interpretation) {
  interpretation.diagnostic("host: quit_application (the program ends when its work is done)");
}

void HeadlessHost::send(PHPInterpretation& interpretation, const std::string& name,
                        const values::PlainData& data, values::Ref<values::PHPScriptFunction> callback) {
  interpretation.diagnostic("host: send " + name + " " + values::writeCompactJson(data) +
                            (callback ? " (no page: the callback is not called)" : ""));
}

void HeadlessHost::sendResult(PHPInterpretation& interpretation, const std::string& pageScript) {
  interpretation.diagnostic("host: page script " + pageScript);
}

std::shared_ptr<WebSocketServerHandle> HeadlessHost::startWebSocketServer(
    PHPInterpretation& interpretation, const std::string& host, double port,
    values::Ref<values::PHPScriptFunction>) {
  std::string address = host + ":" + values::utf16ToUtf8(values::numberToText(port));
  interpretation.diagnostic("host: set_ws_server " + address + " (no server)");
  return std::make_shared<HeadlessWebSocketServer>(interpretation, std::move(address));
}

void HeadlessHost::revealInFileViewer(const std::string& path) {
  diagnostic("host: open_folder " + path + " (no file manager)");
}

void HeadlessHost::choosePath(const PathRequest& request,
                              std::function<void(std::vector<std::string> chosen)> completion) {
  diagnostic("host: picker in " + request.startPath + " (no panel: cancelled)");
  if (completion) completion({});
}

}  // namespace tovi::library
