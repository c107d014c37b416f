/*
 * Answers the host requests of a run without window, page or file manager. Each request is logged
 * through the interpretation or, when none is passed, through diagnostic(), and given a fixed
 * answer. One mutex guards the state that calls from several workers share. That state is the
 * queue of prepared panel answers, the weak records of extra windows, and which interpretation
 * started which WebSocket server. quitApplication uses that last record to close the servers of
 * its interpretation.
 */
#include "library/headless_host.h"

#include <iostream>

#include "interpreter/interpretation.h"
#include "platform/main_queue.h"
#include "values/text.h"

namespace tovi::library {

using interpreter::PHPInterpretation;

namespace {

// The handle returned when no servers were given at start: it listens nowhere, and its close only
// logs the address.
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

// picks_ is built from options_, which is declared first and so is ready; panels consume the copy
// while options_ stays unchanged.
HeadlessHost::HeadlessHost(HeadlessHostOptions options)
    : options_(std::move(options)), picks_(options_.picks.begin(), options_.picks.end()) {}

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

bool HeadlessHost::addNewWindow(PHPInterpretation& interpretation, std::shared_ptr<platform::View> view) {
  platform::MainQueue* mainQueue = interpretation.mainQueue();
  // Without a view or a main queue nothing is recorded and false is returned.
  if (!view || mainQueue == nullptr) return false;
  // Weak: the views belong to their owners and to the view system that made them.
  std::weak_ptr<platform::View> weak = view;
  {
    std::lock_guard lock(mutex_);
    extraWindows_.push_back(weak);
  }
  // Only the weak reference travels to the main thread, so a view released by then is skipped.
  mainQueue->post([weak] {
    std::shared_ptr<platform::View> view = weak.lock();
    if (!view) return;
    view->removeFromSuperview();
    view->setFrame({0, 0, kExtraWindowSize, kExtraWindowSize});
  });
  return true;
}

std::vector<std::shared_ptr<platform::View>> HeadlessHost::extraWindowViews() {
  std::vector<std::shared_ptr<platform::View>> views;
  std::lock_guard lock(mutex_);
  for (const std::weak_ptr<platform::View>& window : extraWindows_) {
    // Expired records are skipped here but stay in the list.
    if (std::shared_ptr<platform::View> view = window.lock()) views.push_back(std::move(view));
  }
  return views;
}

void HeadlessHost::quitApplication(PHPInterpretation& interpretation) {
  interpretation.diagnostic("host: quit_application (the program ends when its work is done)");
  std::vector<std::shared_ptr<WebSocketServerHandle>> servers;
  {
    std::lock_guard lock(mutex_);
    // One pass takes out every record of this interpretation, keeping its live servers, and also
    // drops expired records of other interpretations.
    std::erase_if(servers_, [&](const auto& entry) {
      if (entry.first != &interpretation) return entry.second.expired();
      if (auto server = entry.second.lock()) servers.push_back(std::move(server));
      return true;
    });
  }
  // Servers are closed after the lock is released, so close() never runs while mutex_ is held.
  for (const auto& server : servers) server->close();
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
    values::Ref<values::PHPScriptFunction> callback) {
  if (options_.webSocketServers) {
    auto server =
        options_.webSocketServers->startWebSocketServer(interpretation, host, port, std::move(callback));
    std::lock_guard lock(mutex_);
    // Expired records are pruned on each start so the list does not keep closed servers.
    std::erase_if(servers_, [](const auto& entry) { return entry.second.expired(); });
    servers_.emplace_back(&interpretation, server);
    return server;
  }
  std::string address = host + ":" + values::utf16ToUtf8(values::numberToText(port));
  interpretation.diagnostic("host: set_ws_server " + address + " (no server)");
  return std::make_shared<HeadlessWebSocketServer>(interpretation, std::move(address));
}

void HeadlessHost::revealInFileViewer(const std::string& path) {
  diagnostic("host: open_folder " + path + " (no file manager)");
}

void HeadlessHost::choosePath(const PathRequest& request,
                              std::function<void(std::vector<std::string> chosen)> completion) {
  std::vector<std::string> chosen;
  {
    std::lock_guard lock(mutex_);
    // Each panel consumes one prepared pick, first to last; with none left chosen stays empty,
    // which picker treats as cancelled.
    if (!picks_.empty()) {
      chosen.push_back(std::move(picks_.front()));
      picks_.pop_front();
    }
  }
  diagnostic(std::string("host: picker for ") + (request.chooseFolders ? "folders" : "files") +
             (request.allowMultiple ? " (several)" : "") + " in '" + request.startPath +
             "': " + (chosen.empty() ? "cancelled" : chosen.front()));
  // The completion runs on the calling thread before choosePath returns.
  if (completion) completion(std::move(chosen));
}

}  // namespace tovi::library
