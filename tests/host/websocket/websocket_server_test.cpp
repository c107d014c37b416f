// The WebSocket server seen from outside: fixture programs run under `tovi-script run`, driven by a
// client that is not ours (Python's `websockets`, through data/drive_server.py).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

struct Transcript {
  std::vector<std::string> client;  // what the client saw, in order
  std::vector<std::string> script;  // the program's output lines, sorted (its chains run side by side)
  std::vector<std::string> stderrLines;
  // Stays -1 when the driver fails or prints no JSON, so the exit-code assertion fails and shows
  // raw.
  int exitCode = -1;
  std::string raw;
};

Transcript drive(const std::string& scenario, const std::string& fixture) {
  const std::string data = TOVI_TEST_DATA_DIR;
  // The driver gets the scenario, the script binary and the fixture path, and prints one JSON
  // object with client, script, stderr and exit fields.
  const std::string command = "/usr/bin/python3 " + data + "/drive_server.py " + scenario + " " +
                              TOVI_SCRIPT_BINARY + " " + data + "/" + fixture;
  Transcript transcript;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return transcript;
  std::array<char, 65536> buffer{};
  // Reads the driver's standard output until end of file, in chunks of up to 64 KiB.
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    transcript.raw.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  // A driver that failed or was killed leaves only raw filled in.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return transcript;
  // Parsed without exceptions: output that is not JSON gives a discarded value instead of
  // throwing.
  const auto json = nlohmann::json::parse(transcript.raw, nullptr, false);
  if (json.is_discarded()) return transcript;
  transcript.client = json["client"].get<std::vector<std::string>>();
  transcript.script = json["script"].get<std::vector<std::string>>();
  transcript.stderrLines = json["stderr"].get<std::vector<std::string>>();
  transcript.exitCode = json["exit"].get<int>();
  // Sorted because the program's chains run side by side and may print in any order.
  std::sort(transcript.script.begin(), transcript.script.end());
  return transcript;
}

// Counts the stderr lines that contain the text anywhere, not whole-line matches.
std::size_t stderrCount(const Transcript& transcript, const std::string& text) {
  return std::count_if(transcript.stderrLines.begin(), transcript.stderrLines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// repeated({a, b}, 2) gives {a, b, a, b}.
std::vector<std::string> repeated(const std::vector<std::string>& lines, int times) {
  std::vector<std::string> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), lines.begin(), lines.end());
  return all;
}

const std::string kGreeting = R"({"hello":"client"})";
// Each connection that ends runs both remove callbacks of connections.php once.
const std::vector<std::string> kRemoved = {"removed one", "removed two"};

struct DriveCase {
  std::string name;
  std::string scenario;
  std::string fixture;
  std::vector<std::string> client;
  std::vector<std::string> script;       // every output line of the program, in any order
  std::vector<std::string> diagnostics;  // texts that must each appear in one diagnostic at least
};

std::vector<DriveCase> driveCases() {
  // Builds a case's expected program output: both remove lines for each ended connection, the
  // case's own lines, then the server's "server 1" and "server 0". Example: withServer({"first
  // 1"}, 1) gives removed one, removed two, first 1, server 1, server 0, in any order since both
  // sides are sorted.
  const auto withServer = [](std::vector<std::string> lines, int connections) {
    std::vector<std::string> all = repeated(kRemoved, connections);
    all.insert(all.end(), lines.begin(), lines.end());
    all.push_back("server 1");
    all.push_back("server 0");
    return all;
  };
  return {
      {"the program greets from __add_ws_connection, and quitting ends the run after the server stopped",
       "greeting",
       "connections.php",
       {kGreeting},
       withServer({}, 1),
       {"listening on 127.0.0.1:"}},
      {"a message sent at once after the handshake reaches every message callback",
       "order",
       "connections.php",
       {kGreeting},
       withServer({"first 1", "second 1"}, 1),
       {}},
      {"send of a list arrives as exactly its JSON text",
       "echo",
       "connections.php",
       {kGreeting, "[1,2]"},
       withServer({}, 1),
       {}},
      {"not JSON, a scalar, a binary frame and a deep list are dropped and the connection stays open",
       "dropped",
       "connections.php",
       {kGreeting, R"("still open")"},
       withServer({}, 1),
       {"not JSON", "neither a list nor a map", "binary message is dropped", "nested deeper than 512"}},
      {"a message over 16 MiB closes its connection with 1009",
       "too_big",
       "connections.php",
       {kGreeting, "closed 1009"},
       withServer({}, 2),
       {"over the size limit"}},
      {"a reset without close frame runs each remove callback once; send from there is only logged",
       "reset",
       "connections.php",
       {kGreeting},
       withServer({}, 2),
       {"send on a connection that has ended"}},
      {"foreign origins are refused with 403, loopback, null, file and the bound address are accepted",
       "origins",
       "connections.php",
       {"http://evil.example refused 403", "http://127.0.0.1.evil.example refused 403",
        "http://localhost:8000 accepted: " + kGreeting, "null accepted: " + kGreeting,
        "file:// accepted: " + kGreeting, "http://127.0.0.1:PORT accepted: " + kGreeting,
        "http://[::1]:8080 accepted: " + kGreeting},
       withServer({}, 6),
       {"refused a connection from the origin http://evil.example"}},
      {"200 clients at once each get their greeting",
       "many",
       "connections.php",
       {"200 greetings"},
       withServer({}, 201),
       {}},
      {"servers that cannot listen report 0 once, never 1, and the call still returns 1",
       "ends_by_itself",
       "unusable_addresses.php",
       {},
       sorted({"returned 1", "returned 1", "returned 1", "returned 1", "port 70000: 0", "port 80.5: 0",
               "busy port: 0", "unknown host: 0"}),
       {"the port 70000 is not a whole number", "the port 80.5 is not a whole number",
        "cannot listen on 127.0.0.1:", "cannot listen on no-such-host.invalid"}},
  };
}

TEST(WebSocketServer, DrivenByARealClient) {
  for (const DriveCase& c : driveCases()) {
    SCOPED_TRACE(c.name);
    const Transcript transcript = drive(c.scenario, c.fixture);
    // Asserted first: when the drive fails the other fields are empty, and raw shows why.
    ASSERT_EQ(transcript.exitCode, 0) << transcript.raw;
    EXPECT_EQ(transcript.client, c.client) << transcript.raw;
    // Both sides are sorted, so only which lines appear, and how often, is compared.
    EXPECT_EQ(transcript.script, sorted(c.script)) << transcript.raw;
    // Each listed text must appear in at least one stderr line.
    for (const std::string& text : c.diagnostics) EXPECT_GE(stderrCount(transcript, text), 1u) << text;
  }
}

TEST(WebSocketServer, AskedTwiceOnOnePortTheFirstStopsBeforeTheSecondListens) {
  // restart.php asks for a server twice on one port; the client still gets exactly one greeting.
  const Transcript transcript = drive("greeting", "restart.php");
  ASSERT_EQ(transcript.exitCode, 0) << transcript.raw;
  EXPECT_EQ(transcript.client, std::vector<std::string>{kGreeting});
  // The first server may be closed before it listened; either way it hears 0 exactly once.
  std::vector<std::string> first, second;
  // Lines are split by prefix: any line not starting with "first" counts as the second server's.
  for (const std::string& line : transcript.script)
    (line.starts_with("first") ? first : second).push_back(line);
  // "first 0" exactly once, and every other "first" line is "first 1", of which there are none
  // when the first server closed before it listened.
  EXPECT_EQ(std::count(first.begin(), first.end(), "first 0"), 1) << transcript.raw;
  EXPECT_EQ(std::count(first.begin(), first.end(), "first 1"), static_cast<long>(first.size()) - 1);
  // After sorting, the second server reports 0 and 1 once each.
  EXPECT_EQ(second, (std::vector<std::string>{"second 0", "second 1"})) << transcript.raw;
}

}  // namespace
