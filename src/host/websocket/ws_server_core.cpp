/*
 * Runs one listening server on the io_context of its own thread. run resolves and binds, reports
 * through the callback, and then accepts sessions until stop closes the acceptor. requestStop may
 * come from any thread: it posts stop onto the io_context and waits on acceptorClosedChanged_
 * until reportStopped has set acceptorClosed_, whether the server stopped normally or never
 * listened. mutex_ guards the state shared with other threads (stop flags, activity, the session
 * and connection maps). Sessions call connectionOpened and sessionEnded as they progress, and
 * io_.run returns once no handler work remains.
 */
#include "host/websocket/ws_server_core.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <vector>

#include "host/websocket/listen_address.h"
#include "host/websocket/ws_session.h"
#include "interpreter/calls.h"
#include "platform/blocking_wait.h"

namespace tovi::host {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// A failed accept (too many open files, ...) is tried again after this, not in a busy loop.
constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

std::string describeEndpoint(const tcp::endpoint& endpoint) {
  const std::string address = endpoint.address().to_string();
  return (endpoint.address().is_v6() ? "[" + address + "]" : address) + ":" + std::to_string(endpoint.port());
}

}  // namespace

WSServerCore::WSServerCore(values::Ref<interpreter::PHPInterpretation> interpretation,
                           values::Ref<values::PHPScriptFunction> callback)
    : interpretation_(std::move(interpretation)), callback_(std::move(callback)) {
  // The activity is held from construction until run releases it, on either of its two exits.
  if (platform::ActivityMonitor* monitor = interpretation_->monitor()) activity_ = monitor->hold();
}

void WSServerCore::log(const std::string& line) const {
  interpretation_->diagnostic("websocket: " + line);
}

void WSServerCore::run(std::string host, double port) {
  Result<ListenAddress> address = listenAddress(host, port);
  bool listening = false;
  if (!address) {
    log("cannot listen on '" + host + "': " + address.error());
  } else {
    std::lock_guard lock(mutex_);
    // A stop requested before binding skips the bind entirely.
    listening = !stopRequested_;
  }
  if (listening) listening = listen(address->host, address->port);
  {
    std::lock_guard lock(mutex_);
    // A stop arrived while binding. Its posted stop would never run because io_.run is not
    // entered, so the acceptor is closed here and the failure path below reports the stop.
    if (listening && stopRequested_) {
      error_code ignored;
      acceptor_.close(ignored);
      listening = false;
    }
  }
  if (!listening) {
    // stopped_ makes any later stop a no-op. reportStopped sends [0] and wakes requestStop, which
    // would otherwise wait forever for an acceptor that never opened.
    stopped_ = true;
    reportStopped();
    std::lock_guard lock(mutex_);
    activity_.release();
    return;
  }
  log("listening on " + boundEndpoint_);
  // The program hears [1] before the first accept is started.
  interpreter::callCallback(callback_, {values::PlainData(1)});
  accept();
  // Returns when no work remains: after stop the acceptor and the retry timer are closed, and each
  // session finishes its own pending operations.
  io_.run();
  std::lock_guard lock(mutex_);
  activity_.release();
}

bool WSServerCore::listen(const std::string& host, std::uint16_t port) {
  if (listensEverywhere(host)) log("the script asks to listen on every interface (" + host + ")");
  error_code error;
  tcp::resolver resolver(io_);
  // A bracketed "[::1]" is passed to the resolver as "::1".
  const std::string name =
      host.size() > 1 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
  const auto endpoints = resolver.resolve(name, std::to_string(port), tcp::resolver::passive, error);
  if (error) {
    log("cannot listen on " + host + ":" + std::to_string(port) + ": " + error.message());
    return false;
  }
  // Endpoints are tried in resolver order, and the first that opens, binds and listens wins. A
  // failed attempt closes the acceptor so the next endpoint can reopen it, and error keeps the
  // last failure for the log.
  for (const auto& entry : endpoints) {
    const tcp::endpoint endpoint = entry.endpoint();
    error_code failed;
    acceptor_.open(endpoint.protocol(), failed);
    // reuse_address lets a restarted server bind a port whose earlier connections are still in
    // TIME_WAIT.
    if (!failed) acceptor_.set_option(tcp::acceptor::reuse_address(true), failed);
    if (!failed) acceptor_.bind(endpoint, failed);
    if (!failed) acceptor_.listen(asio::socket_base::max_listen_connections, failed);
    if (!failed) {
      const tcp::endpoint local = acceptor_.local_endpoint(failed);
      if (!failed) {
        // Read back from the socket, so port 0 is reported as the port the system picked; the
        // address is what origin checks compare against.
        boundAddress_ = local.address().to_string();
        boundEndpoint_ = describeEndpoint(local);
        return true;
      }
    }
    error = failed;
    error_code ignored;
    acceptor_.close(ignored);
  }
  log("cannot listen on " + host + ":" + std::to_string(port) + ": " +
      (error ? error.message() : std::string("no address")));
  return false;
}

void WSServerCore::accept() {
  acceptor_.async_accept(asio::make_strand(io_),
                         [self = shared_from_this()](error_code error, tcp::socket socket) {
                           // Once stopped, the aborted accept of the closed acceptor ends the
                           // chain, and no new accept is issued.
                           if (self->stopped_) return;
                           if (error) {
                             self->log("accepting a connection failed: " + error.message());
                             // A failed accept is retried after kAcceptRetryDelay. stop cancels
                             // the timer, and the stopped_ check covers a wait that had already
                             // completed.
                             self->acceptRetry_.expires_after(kAcceptRetryDelay);
                             self->acceptRetry_.async_wait([self](error_code waitError) {
                               if (!waitError && !self->stopped_) self->accept();
                             });
                             return;
                           }
                           // The socket was accepted onto its own strand, so the handlers of this
                           // session never run concurrently with each other.
                           auto session = std::make_shared<WsSession>(std::move(socket), self);
                           {
                             std::lock_guard lock(self->mutex_);
                             // The map keeps the session alive even while no operation of its own
                             // is pending.
                             self->sessions_.emplace(session.get(), session);
                           }
                           session->start();
                           self->accept();
                         });
}

void WSServerCore::requestStop() {
  std::unique_lock lock(mutex_);
  if (!stopRequested_) {
    stopRequested_ = true;
    // Posted rather than called, because stop touches the acceptor and sessions, which only the
    // server thread uses. The weak handle drops the call if the core is already gone.
    asio::post(io_, [weak = weak_from_this()] {
      if (std::shared_ptr<WSServerCore> self = weak.lock()) self->stop();
    });
  }
  platform::ScopedBlockingWait blocking;
  // Waiting here is what makes close() return with the port free; a repeated call waits on the
  // same flag and returns once it is set.
  acceptorClosedChanged_.wait(lock, [this] { return acceptorClosed_; });
}

void WSServerCore::stop() {
  if (stopped_) return;
  stopped_ = true;
  error_code ignored;
  acceptor_.close(ignored);
  acceptRetry_.cancel();
  log("stopped listening on " + boundEndpoint_);
  // [0] is reported before any session is closed.
  reportStopped();
  std::vector<std::shared_ptr<WsSession>> sessions;
  {
    std::lock_guard lock(mutex_);
    // Copied so the lock is not held while sessions are closed; each close is only posted to that
    // session's strand.
    for (const auto& [key, session] : sessions_) sessions.push_back(session);
  }
  for (const std::shared_ptr<WsSession>& session : sessions) {
    session->close(boost::beast::websocket::close_code::going_away);
  }
}

void WSServerCore::reportStopped() {
  // The callback is invoked before the flag is set, so requestStop returns only after the [0] call
  // has been made.
  interpreter::callCallback(callback_, {values::PlainData(0)});
  std::lock_guard lock(mutex_);
  acceptorClosed_ = true;
  acceptorClosedChanged_.notify_all();
}

bool WSServerCore::connectionOpened(const WsSession* session, values::Ref<PHPWSConnection> connection) {
  std::lock_guard lock(mutex_);
  // Kept even while stopping: the program has the connection now, so it must hear of its end.
  connections_.emplace(session, std::move(connection));
  // On false the session closes itself with 1001, and its connection still hears its end through
  // sessionEnded.
  return !stopRequested_;
}

void WSServerCore::sessionEnded(const WsSession* session) {
  values::Ref<PHPWSConnection> connection;
  std::shared_ptr<WsSession> ended;  // let go of outside the lock
  {
    std::lock_guard lock(mutex_);
    if (auto found = sessions_.find(session); found != sessions_.end()) {
      ended = std::move(found->second);
      sessions_.erase(found);
    }
    if (auto found = connections_.find(session); found != connections_.end()) {
      connection = std::move(found->second);
      connections_.erase(found);
    }
  }
  // Remove callbacks run outside mutex_; a session whose handshake never finished has no
  // connection and ends without them.
  if (connection) connection->callRemoveCallbacks();
}

}  // namespace tovi::host
