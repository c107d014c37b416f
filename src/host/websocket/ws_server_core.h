#pragma once
// The state a server shares with its sessions, all of it used on the server's own thread except
// where a lock is named. Internal to the WebSocket server (ws_server.cpp, ws_session.cpp).

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "host/websocket/ws_connection.h"
#include "interpreter/interpretation.h"
#include "platform/activity_monitor.h"
#include "values/script_function.h"

namespace tovi::host {

class WsSession;

class WSServerCore final : public std::enable_shared_from_this<WSServerCore> {
 public:
  WSServerCore(values::Ref<interpreter::PHPInterpretation> interpretation,
               values::Ref<values::PHPScriptFunction> callback);

  // The server thread: binds, reports [1] or [0], accepts until stopped, and returns when every
  // session has ended.
  void run(std::string host, double port);
  // Any thread: stops accepting and closes every connection (1001); returns once the listening
  // socket is closed (or was never opened).
  void requestStop();

  // ---- For sessions (server thread) ----

  interpreter::PHPInterpretation& interpretation() const { return *interpretation_; }
  boost::asio::io_context& io() { return io_; }
  const std::string& boundAddress() const { return boundAddress_; }
  void log(const std::string& line) const;
  // Stores the connection of a session whose handshake is done; false when the server is stopping.
  bool connectionOpened(const WsSession* session, values::Ref<PHPWSConnection> connection);
  // Forgets the session and, if it had one, its connection (whose remove callbacks then run).
  void sessionEnded(const WsSession* session);

 private:
  bool listen(const std::string& host, std::uint16_t port);
  void accept();
  void stop();
  void reportStopped();

  const values::Ref<interpreter::PHPInterpretation> interpretation_;
  const values::Ref<values::PHPScriptFunction> callback_;
  boost::asio::io_context io_{1};
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  boost::asio::steady_timer acceptRetry_{io_};
  // -- written before accepting starts, read on the server thread afterwards
  std::string boundAddress_;
  std::string boundEndpoint_;
  bool stopped_ = false;  // server thread only

  mutable std::mutex mutex_;
  std::condition_variable acceptorClosedChanged_;
  // -- protected by mutex_
  bool stopRequested_ = false;
  bool acceptorClosed_ = false;
  platform::ActivityMonitor::Activity activity_;  // the run stays busy while the server lives
  // Every session until it ends (also while it waits for the program to take its connection, when
  // no operation of its own is pending).
  std::unordered_map<const WsSession*, std::shared_ptr<WsSession>> sessions_;
  std::unordered_map<const WsSession*, values::Ref<PHPWSConnection>> connections_;
};

}  // namespace tovi::host
