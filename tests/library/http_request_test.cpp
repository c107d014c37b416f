// "request" against a real HTTP server on 127.0.0.1 that the test runs, and against a closed port: the
// callback runs exactly once either way, with the body or with the null marker and the reason.
#include "library/http_request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "script_run.h"

namespace tovi::library::testing {
namespace {

// A listening socket on 127.0.0.1 with a port the system chose.
class LocalSocket {
 public:
  // Binding to port 0 lets the system choose a free port; getsockname then reads back which one,
  // in network byte order, hence ntohs.
  LocalSocket() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~LocalSocket() { close(); }
  // Setting fd_ to -1 makes close idempotent, so an explicit close before the destructor does not
  // close the descriptor twice.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd() const { return fd_; }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Answers each connection with the given status and body until stopped.
class TinyHttpServer {
 public:
  // listen starts before the thread, so a client connecting right after construction is queued
  // rather than refused; up to 8 may wait.
  TinyHttpServer(std::string status, std::string body) : status_(std::move(status)), body_(std::move(body)) {
    ::listen(socket_.fd(), 8);
    thread_ = std::thread([this] { serve(); });
  }
  ~TinyHttpServer() {
    // shutdown makes the blocked accept fail, which ends serve; the thread is joined before the
    // socket member is destroyed.
    stopping_ = true;
    ::shutdown(socket_.fd(), SHUT_RDWR);
    thread_.join();
  }
  int port() const { return socket_.port(); }
  int requests() const { return requests_; }
  const std::string& lastRequest() const { return lastRequest_; }

 private:
  void serve() {
    while (!stopping_) {
      const int connection = ::accept(socket_.fd(), nullptr, nullptr);
      if (connection < 0) return;
      std::string request;
      char buffer[1024];
      // Reads until the blank line that ends the headers; any request body is ignored.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::read(connection, buffer, sizeof buffer);
        // End of stream or a read error stops reading with whatever has arrived.
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      lastRequest_ = request;
      // requests_ is atomic because the test reads it from another thread.
      ++requests_;
      // Content-Length counts bytes, so the UTF-8 "héllo body" gives 11; each connection gets one
      // answer and is then closed.
      const std::string response = "HTTP/1.1 " + status_ + "\r\nContent-Type: text/plain; charset=utf-8\r\n" +
                                   "Content-Length: " + std::to_string(body_.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body_;
      (void)::write(connection, response.data(), response.size());
      ::close(connection);
    }
  }

  LocalSocket socket_;
  std::string status_;
  std::string body_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::string lastRequest_;
  std::thread thread_;
};

// The callback runs concurrently with the statements after "request": its line and the line after
// the call may come in either order, so they are compared sorted.
std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The callback logs the body's type, the body and the error; the script then logs what request
// returned, which the tests expect to be NULL.
std::string requestScript(const std::string& url) {
  return "$calls = 0;\n"
         "$result = $object->request('" +
         url +
         "', function($body, $error) {\n"
         "  $calls = $calls + 1;\n"
         "  $object->log($object->typeof($body) . ' ' . $body . ' | error: ' . $error);\n"
         "});\n"
         "$object->log('returned ' . $result);\n";
}

TEST(Request, DeliversTheBodyOfALocalServer) {
  TinyHttpServer server("200 OK", "héllo body");
  const ScriptRun run = runScript(
      "request_ok", requestScript("http://127.0.0.1:" + std::to_string(server.port()) + "/page?q=1"));
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(sorted(run.lines), (std::vector<std::string>{"number héllo body | error: ", "returned NULL"}));
  EXPECT_EQ(server.requests(), 1);
  // The path and query string reach the server unchanged in the request line.
  EXPECT_NE(server.lastRequest().find("GET /page?q=1 HTTP/1.1"), std::string::npos) << server.lastRequest();
}

TEST(Request, DeliversTheBodyOfAnErrorStatus) {
  TinyHttpServer server("404 Not Found", "no such page");
  const ScriptRun run =
      runScript("request_404", requestScript("http://127.0.0.1:" + std::to_string(server.port())));
  // A 404 still delivers its body with an empty error, so the status alone is not treated as a
  // failure.
  EXPECT_EQ(sorted(run.lines), (std::vector<std::string>{"number no such page | error: ", "returned NULL"}));
}

TEST(Request, CallsBackOnceWithNullWhenNothingAnswers) {
  int port = 0;
  {
    LocalSocket closed;  // bound and closed again: nothing listens on the port
    port = closed.port();
  }
  const ScriptRun run =
      runScript("request_refused", requestScript("http://127.0.0.1:" + std::to_string(port) + "/"));
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  const std::vector<std::string> lines = sorted(run.lines);
  ASSERT_EQ(lines.size(), 2u);
  // rfind from position 0 tests that the line starts with the prefix; the body is null and empty,
  // hence two spaces before the bar.
  EXPECT_EQ(lines[0].rfind("NULL  | error: request: http://127.0.0.1:", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "returned NULL");
  // The failure is also written to the diagnostics, with the URL.
  EXPECT_TRUE(anyContains(run.diagnostics, "request: http://127.0.0.1:" + std::to_string(port)));
}

TEST(Request, RefusesSchemesOtherThanHttp) {
  // httpGet is called directly here, with no script around it.
  const Result<HttpResponse> response = httpGet("file:///etc/hostname");
  EXPECT_FALSE(response.ok());
  EXPECT_FALSE(httpGet("not a url").ok());
}

}  // namespace
}  // namespace tovi::library::testing
