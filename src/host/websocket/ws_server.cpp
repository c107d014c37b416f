/*
 * Owns one server's thread and its WSServerCore. initServer creates the core and runs it on a new
 * thread that shares ownership of the core; close asks the core to stop; the destructor stops and
 * then joins the thread.
 */
#include "host/websocket/ws_server.h"

#include "host/websocket/ws_server_core.h"
#include "interpreter/interpretation.h"
#include "platform/blocking_wait.h"

namespace tovi::host {

WSServer::WSServer(values::Ref<interpreter::PHPInterpretation> interpretation)
    : interpretation_(std::move(interpretation)) {}

WSServer::~WSServer() {
  close();
  if (!thread_.joinable()) return;
  // When the last reference is dropped on the server thread itself, join would wait for its own
  // thread, so the thread is detached; the lambda's own shared_ptr keeps the core alive.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  platform::ScopedBlockingWait blocking;
  thread_.join();
}

void WSServer::initServer(const std::string& host, double port,
                          values::Ref<values::PHPScriptFunction> callback) {
  // A second call is ignored, so the host, port and callback of the first call stand.
  if (core_) return;
  core_ = std::make_shared<WSServerCore>(interpretation_, std::move(callback));
  thread_ = std::thread([core = core_, host, port] { core->run(host, port); });
}

void WSServer::close() {
  if (core_) core_->requestStop();
}

std::shared_ptr<library::WebSocketServerHandle> WSServers::startWebSocketServer(
    interpreter::PHPInterpretation& interpretation, const std::string& host, double port,
    values::Ref<values::PHPScriptFunction> callback) {
  auto server = std::make_shared<WSServer>(values::Ref<interpreter::PHPInterpretation>(&interpretation));
  server->initServer(host, port, std::move(callback));
  return server;
}

}  // namespace tovi::host
