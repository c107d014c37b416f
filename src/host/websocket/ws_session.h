#pragma once
// One client socket: the HTTP upgrade (Origin checked), then WebSocket frames. Every handler runs on
// the session's strand of the server thread; "send" reaches it from any thread through that strand,
// so writes leave in call order and never overlap. Internal to the WebSocket server.

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "host/websocket/ws_connection.h"

namespace tovi::host {

class WSServerCore;

// Limits of one connection, each with its reason.
struct SessionLimits {
  // A client that never finishes its upgrade request or handshake holds a socket for no longer.
  static constexpr std::chrono::seconds kHandshakeTimeout{30};
  // Silence for half of this sends a ping; no answer by the end closes, so a vanished peer goes.
  static constexpr std::chrono::seconds kIdleTimeout{60};
  // A client that reads nothing is closed (1008) once this much waits for it.
  static constexpr std::size_t kMaxQueuedBytes = 64 * 1024 * 1024;
  // A closing handshake the peer does not answer ends the socket after this.
  static constexpr std::chrono::seconds kCloseGrace{5};
};

class WsSession final : public WsPeer, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<WSServerCore> server);

  // Reads the upgrade request (server thread).
  void start();
  void sendText(std::string text) override;
  // Any thread: a close frame with the code after the write in flight, the socket ended soon after.
  void close(boost::beast::websocket::close_code code);

 private:
  using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;

  void onRequest(boost::beast::error_code error);
  void refuse();
  void onAccepted(boost::beast::error_code error);
  void beginReading();
  void read();
  void onRead(boost::beast::error_code error);
  void write();
  void onWritten(boost::beast::error_code error);
  void closeNow(boost::beast::websocket::close_code code);
  void end(boost::beast::error_code error, const char* during);
  void endSocket();

  Stream stream_;
  const std::shared_ptr<WSServerCore> server_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> request_;
  std::optional<boost::beast::http::response<boost::beast::http::string_body>> refusal_;
  boost::asio::steady_timer closeDeadline_;
  std::atomic<std::size_t> queuedBytes_{0};

  // -- strand only
  values::Ref<PHPWSConnection> connection_;
  std::deque<std::string> outbox_;  // the front is being written while `writing_`
  bool writing_ = false;
  bool open_ = false;     // the handshake is done
  bool reading_ = false;  // frames are read (once the program has taken the connection)
  bool closing_ = false;
  bool ended_ = false;
  std::optional<boost::beast::websocket::close_code> pendingClose_;
};

}  // namespace tovi::host
