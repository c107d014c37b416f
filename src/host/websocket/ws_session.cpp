/*
 * Handles one client's socket from the upgrade request to the end. start reads the HTTP request,
 * onRequest checks the Origin and accepts the WebSocket handshake, and onAccepted hands a
 * PHPWSConnection to the program before any frame is read. Outgoing text arrives through sendText
 * from any thread, is counted in queuedBytes_, and is written one message at a time from outbox_
 * on the session's strand. closeNow, endSocket and end share the flags closing_, open_, reading_
 * and ended_, and the ended_ check means end reports the session to the server at most once.
 */
#include "host/websocket/ws_session.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket.hpp>

#include "host/websocket/client_message.h"
#include "host/websocket/origin_policy.h"
#include "host/websocket/ws_server_core.h"

namespace tovi::host {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using beast::error_code;

WsSession::WsSession(asio::ip::tcp::socket socket, std::shared_ptr<WSServerCore> server)
    : stream_(std::move(socket)), server_(std::move(server)), closeDeadline_(stream_.get_executor()) {}

void WsSession::start() {
  // Posted so that even the first operation runs on the socket's strand, like every later handler.
  asio::post(stream_.get_executor(), [self = shared_from_this()] {
    self->request_.emplace();
    // Headers over 16 KiB fail the read and end the session, and the TCP deadline bounds how long
    // a client may take to send them.
    self->request_->header_limit(16 * 1024);
    beast::get_lowest_layer(self->stream_).expires_after(SessionLimits::kHandshakeTimeout);
    http::async_read(self->stream_.next_layer(), self->buffer_, *self->request_,
                     [self](error_code error, std::size_t) { self->onRequest(error); });
  });
}

void WsSession::onRequest(error_code error) {
  if (error) return end(error, "reading the upgrade request");
  // A close requested while the request was being read ends the session without answering it.
  if (closing_) return end({}, nullptr);
  const auto& request = request_->get();
  const auto origin = request[http::field::origin];
  if (!originAllowed(std::string_view(origin.data(), origin.size()), server_->boundAddress())) {
    server_->log("refused a connection from the origin " + std::string(origin));
    return refuse();
  }
  // The TCP-level deadline is cleared here because the WebSocket stream's own timeouts take over.
  beast::get_lowest_layer(stream_).expires_never();
  websocket::stream_base::timeout timeouts;
  timeouts.handshake_timeout = SessionLimits::kHandshakeTimeout;
  timeouts.idle_timeout = SessionLimits::kIdleTimeout;
  timeouts.keep_alive_pings = true;
  stream_.set_option(timeouts);
  // A larger message fails the read with message_too_big, which end logs.
  stream_.read_message_max(kMaxClientMessageBytes);
  stream_.async_accept(request, [self = shared_from_this()](error_code error) { self->onAccepted(error); });
}

void WsSession::refuse() {
  // The 403 answer uses the request's HTTP version and has no keep-alive; the session ends after
  // the write, whatever its result.
  refusal_.emplace(http::status::forbidden, request_->get().version());
  refusal_->set(http::field::content_type, "text/plain");
  refusal_->body() = "This origin may not connect.\n";
  refusal_->keep_alive(false);
  refusal_->prepare_payload();
  http::async_write(stream_.next_layer(), *refusal_,
                    [self = shared_from_this()](error_code, std::size_t) { self->end({}, nullptr); });
}

void WsSession::onAccepted(error_code error) {
  if (error) return end(error, "the handshake");
  open_ = true;
  // Outgoing messages are sent as text frames.
  stream_.text(true);
  // The connection holds only a weak handle on this session, so a script that keeps the connection
  // does not keep the socket alive.
  auto connection = values::make<PHPWSConnection>(std::weak_ptr<WsPeer>(shared_from_this()));
  interpreter::PHPInterpretation& interpretation = server_->interpretation();
  connection->init(*interpretation.currentContext());
  connection_ = connection;
  // Frames are read only once the program has had the connection, so its first message finds the
  // callbacks that "__add_ws_connection" registers.
  interpretation.addWsConnection(values::Value::object(connection), [weak = weak_from_this()] {
    if (std::shared_ptr<WsSession> self = weak.lock()) {
      asio::post(self->stream_.get_executor(), [self] { self->beginReading(); });
    }
  });
  // If the server is stopping, the session closes at once with 1001, unless a close is already
  // under way.
  if (!server_->connectionOpened(this, std::move(connection)) && !closing_) {
    closeNow(websocket::close_code::going_away);
  }
}

void WsSession::beginReading() {
  // Any request to start reading after the first, after the end, or during a close does nothing.
  if (reading_ || ended_ || closing_) return;
  reading_ = true;
  read();
}

void WsSession::read() {
  stream_.async_read(buffer_,
                     [self = shared_from_this()](error_code error, std::size_t) { self->onRead(error); });
}

void WsSession::onRead(error_code error) {
  if (error) return end(error, "reading");
  if (!stream_.got_text()) {
    server_->log("a binary message is dropped; clients send JSON text");
  } else if (connection_) {
    // The whole message is copied out of the buffer, then consumed, before the next read reuses
    // the buffer.
    connection_->callMessageCallbacks(beast::buffers_to_string(buffer_.data()));
  }
  buffer_.consume(buffer_.size());
  read();
}

void WsSession::sendText(std::string text) {
  const std::size_t size = text.size();
  // The sum counts bytes accepted but not yet written, from every thread. A message that pushes
  // the sum over kMaxQueuedBytes is taken back out of the count, and the connection is closed with
  // policy_error (1008).
  const std::size_t queued = queuedBytes_.fetch_add(size, std::memory_order_relaxed) + size;
  if (queued > SessionLimits::kMaxQueuedBytes) {
    queuedBytes_.fetch_sub(size, std::memory_order_relaxed);
    server_->log("a client reads too slowly; its connection is closed");
    close(websocket::close_code::policy_error);
    return;
  }
  asio::post(stream_.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
    // Text that was posted before a close but runs after it is dropped and taken out of the count.
    if (self->closing_ || self->ended_) {
      self->queuedBytes_.fetch_sub(text.size(), std::memory_order_relaxed);
      return;
    }
    self->outbox_.push_back(std::move(text));
    // Only one async_write may be in flight; later texts wait in outbox_ until onWritten starts
    // them.
    if (!self->writing_) self->write();
  });
}

void WsSession::write() {
  writing_ = true;
  stream_.async_write(asio::buffer(outbox_.front()),
                      [self = shared_from_this()](error_code error, std::size_t) { self->onWritten(error); });
}

void WsSession::onWritten(error_code error) {
  writing_ = false;
  // The front is the message just written, whether or not the write succeeded, so it is taken out
  // of the count and removed before the error is looked at.
  queuedBytes_.fetch_sub(outbox_.front().size(), std::memory_order_relaxed);
  outbox_.pop_front();
  if (error) return end(error, "writing");
  // A close that was requested during the write is sent now that the stream is free.
  if (pendingClose_) {
    const websocket::close_code code = *std::exchange(pendingClose_, std::nullopt);
    stream_.async_close(code, [self = shared_from_this()](error_code error) { self->end(error, "closing"); });
  } else if (!outbox_.empty() && !closing_) {
    write();
  }
}

void WsSession::close(websocket::close_code code) {
  asio::post(stream_.get_executor(), [self = shared_from_this(), code] { self->closeNow(code); });
}

void WsSession::closeNow(websocket::close_code code) {
  if (closing_ || ended_) return;
  closing_ = true;
  // What waits behind the write in flight is not sent any more.
  while (outbox_.size() > (writing_ ? 1u : 0u)) {
    queuedBytes_.fetch_sub(outbox_.back().size(), std::memory_order_relaxed);
    outbox_.pop_back();
  }
  if (!open_) {
    // Still reading the upgrade request (or answering it): nothing to say goodbye with.
    endSocket();
    return;
  }
  // If the close handshake has not finished within kCloseGrace, the socket is shut down directly.
  closeDeadline_.expires_after(SessionLimits::kCloseGrace);
  closeDeadline_.async_wait([self = shared_from_this()](error_code error) {
    if (!error) self->endSocket();
  });
  if (writing_) {
    pendingClose_ = code;
  } else {
    stream_.async_close(code, [self = shared_from_this()](error_code error) { self->end(error, "closing"); });
  }
}

void WsSession::endSocket() {
  error_code ignored;
  beast::get_lowest_layer(stream_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(stream_).socket().close(ignored);
  // With a read pending, closing the socket makes that read fail, and its handler calls end; in
  // every other case end is called here.
  if (!open_ || !reading_) end({}, nullptr);  // no read is pending that would report the end
}

void WsSession::end(error_code error, const char* during) {
  if (ended_) return;
  ended_ = true;
  closeDeadline_.cancel();
  // Ordinary endings (a clean close, the peer hanging up, a reset, a timeout, an aborted
  // operation) are not logged.
  const bool quiet = !error || error == websocket::error::closed || error == asio::error::eof ||
                     error == asio::error::operation_aborted || error == beast::error::timeout ||
                     error == asio::error::connection_reset;
  if (error == websocket::error::message_too_big) {
    server_->log("a client message over the size limit closed its connection");
  } else if (!quiet && during) {
    server_->log(std::string("a connection failed while ") + during + ": " + error.message());
  }
  // A session that ended without a close of its own has its socket closed here.
  if (!closing_) {
    error_code ignored;
    beast::get_lowest_layer(stream_).socket().close(ignored);
  }
  // This releases the session's reference to the connection; sessionEnded then runs the
  // connection's remove callbacks and drops the server's entries for this session.
  connection_ = nullptr;
  server_->sessionEnded(this);
}

}  // namespace tovi::host
