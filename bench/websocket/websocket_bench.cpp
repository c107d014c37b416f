// WebSocket throughput and scale: a raw Beast echo server against the script echo server under
// `tovi-script run` (messages per second and their ratio), then 1000 connections to the script server:
// one echo each (latency), held, closed (every remove callback ran), and the server's memory per
// connection. One load client, ours, on one thread.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/open_files_limit.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Both the throughput runs and the many-connections run send this same text in every message.
const std::string kMessage = R"({"kind":"echo","n":12345,"text":"a short message"})";

// ---- The raw echo server: Beast and nothing else ----

class RawEchoSession : public std::enable_shared_from_this<RawEchoSession> {
 public:
  // Each handler captures shared_from_this, so a session stays alive while an operation is pending
  // and is freed once a handler returns on error without starting another.
  explicit RawEchoSession(tcp::socket socket) : ws_(std::move(socket)) {}
  void start() {
    ws_.async_accept([self = shared_from_this()](beast::error_code error) {
      if (!error) self->read();
    });
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return;
      // The reply uses the same frame type, text or binary, as the message just read.
      self->ws_.text(self->ws_.got_text());
      self->ws_.async_write(self->buffer_.data(), [self](beast::error_code error, std::size_t) {
        if (error) return;
        // The buffer is emptied after the echo is written, so the next read starts from nothing.
        self->buffer_.consume(self->buffer_.size());
        self->read();
      });
    });
  }
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
};

// Binds to port 0 so the system picks a free port, and serves on one thread of its own for as long
// as the object lives.
class RawEchoServer {
 public:
  RawEchoServer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~RawEchoServer() {
    // The stop is posted so that it runs on the server's own thread; join then waits for io_.run
    // to return.
    asio::post(io_, [this] { io_.stop(); });
    thread_.join();
  }
  unsigned short port() const { return acceptor_.local_endpoint().port(); }

 private:
  void accept() {
    // Each accepted socket gets its own strand, and accept re-arms whatever the outcome, so the
    // server keeps accepting until the context stops.
    acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code error, tcp::socket socket) {
      if (!error) std::make_shared<RawEchoSession>(std::move(socket))->start();
      accept();
    });
  }
  asio::io_context io_{1};
  tcp::acceptor acceptor_;
  std::thread thread_;
};

// ---- The load client ----

struct Client {
  explicit Client(asio::io_context& io) : ws(io) {}
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
};

// Connects and handshakes one client at a time on the calling thread; these calls take no error
// code, so a failure throws.
std::vector<std::unique_ptr<Client>> connect(asio::io_context& io, unsigned short port, int count) {
  std::vector<std::unique_ptr<Client>> clients;
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  for (int i = 0; i < count; ++i) {
    auto client = std::make_unique<Client>(io);
    beast::get_lowest_layer(client->ws).connect(endpoint);
    client->ws.handshake("127.0.0.1", "/");
    client->ws.text(true);
    clients.push_back(std::move(client));
  }
  return clients;
}

// Each client sends, waits for the echo, sends again, until the time is up: messages per second.
double throughput(unsigned short port, int connections, std::chrono::seconds duration) {
  asio::io_context io;
  auto clients = connect(io, port, connections);
  std::atomic<long> echoed{0};
  const auto end = Clock::now() + duration;
  // Each client keeps exactly one message in flight and stops re-arming once the deadline passes,
  // so io.run returns after every client's last round trip ends. For example, 16 clients over 5 s
  // give 16 independent chains.
  std::function<void(Client&)> exchange = [&](Client& client) {
    client.ws.async_write(asio::buffer(kMessage), [&](beast::error_code error, std::size_t) {
      if (error) return;
      client.ws.async_read(client.buffer, [&](beast::error_code error, std::size_t) {
        if (error) return;
        client.buffer.consume(client.buffer.size());
        ++echoed;
        if (Clock::now() < end) exchange(client);
      });
    });
  };
  const auto start = Clock::now();
  for (auto& client : clients) exchange(*client);
  io.run();
  // The time includes the final round trips that were still running when the deadline passed,
  // matching the echoes counted in them.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& client : clients) {
    beast::error_code ignored;
    // Closing is best effort; any error from the handshake is ignored.
    client->ws.close(websocket::close_code::normal, ignored);
  }
  return static_cast<double>(echoed.load()) / seconds;
}

// ---- The script server, as a program under tovi-script ----

class ScriptServer {
 public:
  // Spawns the script server with stdout and stderr piped back, and blocks reading stderr until
  // the server reports its port; if stderr ends first, it throws.
  ScriptServer() {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const std::string binary = TOVI_SCRIPT_BINARY;
    const std::string fixture = std::string(TOVI_SOURCE_DIR) + "/bench/websocket/echo_server.php";
    std::vector<char*> arguments{const_cast<char*>(binary.c_str()), const_cast<char*>("run"),
                                 const_cast<char*>(fixture.c_str()), nullptr};
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, arguments.data(), environ) != 0) {
      throw std::runtime_error("cannot start " + binary);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    stdout_ = ::fdopen(out[0], "r");
    stderr_ = ::fdopen(err[0], "r");
    // The port, from the line that names the address bound.
    char line[4096];
    while (std::fgets(line, sizeof line, stderr_)) {
      const std::string text(line);
      const auto at = text.find("listening on 127.0.0.1:");
      if (at != std::string::npos) {
        port_ = static_cast<unsigned short>(std::stoi(text.substr(at + 23)));
        break;
      }
    }
    if (!port_) throw std::runtime_error("the script server did not listen");
    // stderr keeps being drained after the port line so that the child never blocks on a full
    // pipe.
    stderrReader_ = std::thread([this] {
      char ignored[4096];
      while (std::fgets(ignored, sizeof ignored, stderr_)) {
      }
    });
    // Counts the exact "removed" lines the server writes; the count is atomic because the main
    // thread reads it while this thread writes it.
    stdoutReader_ = std::thread([this] {
      char text[4096];
      while (std::fgets(text, sizeof text, stdout_)) {
        if (std::string(text) == "removed\n") ++removed_;
      }
    });
  }
  // After SIGTERM and waitpid, the pipes reach end of file, which lets both reader threads finish
  // before they are joined.
  ~ScriptServer() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    stdoutReader_.join();
    stderrReader_.join();
  }
  unsigned short port() const { return port_; }
  long removed() const { return removed_.load(); }
  // Resident memory of the server process, in bytes.
  long residentBytes() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    long kilobytes = 0;
    while (status >> key) {
      if (key == "VmRSS:") {
        status >> kilobytes;
        break;
      }
    }
    return kilobytes * 1024;
  }

 private:
  pid_t pid_ = 0;
  FILE* stdout_ = nullptr;
  FILE* stderr_ = nullptr;
  unsigned short port_ = 0;
  std::atomic<long> removed_{0};
  std::thread stdoutReader_;
  std::thread stderrReader_;
};

// Measures in order: memory with no connections, then one echo per client, memory with all
// connections open, a hold, the closes, and finally a wait for the server's remove callbacks.
void manyConnections(int count, std::chrono::seconds hold) {
  ScriptServer server;
  const long before = server.residentBytes();
  asio::io_context io;
  auto clients = connect(io, server.port(), count);
  // One echo each, all at once; the latency of each.
  std::vector<double> latencies;
  latencies.reserve(count);
  // Every write is queued before io.run starts, and each send time is taken at queueing, so a
  // latency includes time spent waiting behind the other connections.
  for (auto& client : clients) {
    const auto sent = Clock::now();
    client->ws.async_write(
        asio::buffer(kMessage), [&, sent, c = client.get()](beast::error_code error, std::size_t) {
          if (error) return;
          c->ws.async_read(c->buffer, [&, sent](beast::error_code error, std::size_t) {
            if (!error)
              latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
          });
        });
  }
  io.run();
  // run returns once no work is left, and the context must be restarted before it can run the
  // closes.
  io.restart();
  const long after = server.residentBytes();
  std::this_thread::sleep_for(hold);
  for (auto& client : clients) {
    client->ws.async_close(websocket::close_code::normal, [](beast::error_code) {});
  }
  io.run();
  clients.clear();
  // Polls every 20 ms for up to 30 s until every connection's remove line has been counted; the
  // figure printed below shows how many arrived.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (server.removed() < count && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::sort(latencies.begin(), latencies.end());
  // The index is p times the count, capped at the last element: with 1000 latencies, p50 is
  // element 500 and p99 is element 990.
  const auto percentile = [&](double p) {
    return latencies.empty()
               ? 0.0
               : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
  };
  std::printf("%d connections: %zu echoed, held %lld s, closed; remove callbacks run: %ld\n", count,
              latencies.size(), static_cast<long long>(hold.count()), server.removed());
  std::printf(
      "  server memory per connection: %.1f KiB (resident %0.1f MiB before, %0.1f MiB with all open)\n",
      static_cast<double>(after - before) / count / 1024.0, before / 1048576.0, after / 1048576.0);
  std::printf("  echo latency with all %d sent at once: p50 %.2f ms, p99 %.2f ms\n", count, percentile(0.50),
              percentile(0.99));
}

}  // namespace

int main() {
  // Raises the limit on open files, since 1000 client sockets plus the server's own must fit
  // within it.
  tovi::platform::raiseOpenFilesLimit();
  constexpr int kConnections = 16;
  constexpr std::chrono::seconds kDuration{5};
  double raw = 0;
  {
    RawEchoServer server;
    raw = throughput(server.port(), kConnections, kDuration);
  }
  double script = 0;
  {
    ScriptServer server;
    script = throughput(server.port(), kConnections, kDuration);
  }
  std::printf("echo, %d connections for %lld s each, one client thread:\n", kConnections,
              static_cast<long long>(kDuration.count()));
  std::printf("  raw Beast echo server: %.0f messages/s\n", raw);
  std::printf("  script echo server:    %.0f messages/s\n", script);
  std::printf("  ratio script/raw: %.3f (target at least 0.25)\n", script / raw);
  manyConnections(1000, std::chrono::seconds(10));
  return 0;
}
