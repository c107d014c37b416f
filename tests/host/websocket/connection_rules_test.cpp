// The rules a connection is held to, without sockets: which origins may connect, where a server may
// listen, and which client messages reach the scripts.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "host/websocket/client_message.h"
#include "host/websocket/listen_address.h"
#include "host/websocket/origin_policy.h"

namespace tovi::host {
namespace {

// Empty, null and file origins count as local pages, with the scheme matched in any case; for
// hosts, localhost in any case, any 127.x.x.x address, [::1] and the bound address are accepted.
TEST(OriginPolicy, AcceptsLocalPagesAndRefusesForeignSites) {
  struct Case {
    std::string origin;
    std::string bound;
    bool allowed;
  };
  for (const Case& c : {
           Case{"", "127.0.0.1", true},
           Case{"null", "127.0.0.1", true},
           Case{"file://", "127.0.0.1", true},
           Case{"FILE:///home/user/page.html", "127.0.0.1", true},
           Case{"http://localhost:8000", "127.0.0.1", true},
           Case{"http://LOCALHOST", "127.0.0.1", true},
           Case{"http://127.0.0.1", "0.0.0.0", true},
           Case{"http://127.1.2.3:9", "127.0.0.1", true},
           Case{"https://[::1]:8443", "127.0.0.1", true},
           Case{"http://192.168.1.20:8080", "192.168.1.20", true},
           Case{"http://192.168.1.20:8080", "127.0.0.1", false},
           Case{"http://evil.example", "127.0.0.1", false},
           Case{"http://127.0.0.1.evil.example", "127.0.0.1", false},
           Case{"http://localhost.evil.example", "127.0.0.1", false},
           Case{"http://[::1].evil.example", "127.0.0.1", false},
           Case{"not an origin", "127.0.0.1", false},
       }) {
    EXPECT_EQ(originAllowed(c.origin, c.bound), c.allowed) << c.origin << " bound to " << c.bound;
  }
}

TEST(ListenAddress, EmptyHostIsLoopbackAndPortsAreWholeNumbersInRange) {
  struct Case {
    std::string host;
    double port;
    bool ok;
    std::string expectedHost;
    int expectedPort;
  };
  for (const Case& c : {
           Case{"", 8080, true, "127.0.0.1", 8080},
           Case{"0.0.0.0", 0, true, "0.0.0.0", 0},
           Case{"localhost", 65535, true, "localhost", 65535},
           Case{"", 65536, false, "", 0},
           Case{"", 70000, false, "", 0},
           Case{"", -1, false, "", 0},
           Case{"", 80.5, false, "", 0},
           Case{"", std::numeric_limits<double>::quiet_NaN(), false, "", 0},
           Case{"", std::numeric_limits<double>::infinity(), false, "", 0},
       }) {
    Result<ListenAddress> address = listenAddress(c.host, c.port);
    ASSERT_EQ(address.ok(), c.ok) << c.host << " " << c.port;
    if (!c.ok) continue;
    EXPECT_EQ(address->host, c.expectedHost);
    EXPECT_EQ(address->port, c.expectedPort);
  }
  // The IPv4 and IPv6 any-addresses count as listening everywhere; loopback does not.
  EXPECT_TRUE(listensEverywhere("0.0.0.0"));
  EXPECT_TRUE(listensEverywhere("::"));
  EXPECT_FALSE(listensEverywhere("127.0.0.1"));
}

TEST(ClientMessage, OnlyListsAndMapsWithinTheNestingLimit) {
  // nested(3) gives "[[[]]]": depth opening brackets, the inner text, then as many closing ones.
  const auto nested = [](int depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
  };
  struct Case {
    std::string text;
    bool accepted;
  };
  // Only a list or a map at top level is accepted; scalars, single-quoted keys, truncated text and
  // two values in a row fail, and depth exactly kMaxClientMessageNesting passes while one more
  // fails.
  for (const Case& c : {
           Case{R"({"a":1})", true},
           Case{"[1,2]", true},
           Case{"[]", true},
           Case{"5", false},
           Case{R"("text")", false},
           Case{"null", false},
           Case{"not json", false},
           Case{"[1,2", false},
           Case{"{'a':1}", false},
           Case{"[1] [2]", false},
           Case{nested(kMaxClientMessageNesting), true},
           Case{nested(kMaxClientMessageNesting + 1), false},
           Case{nested(100000), false},
           // Brackets inside strings are text, not nesting.
           Case{"[\"" + std::string(1000, '[') + "\"]", true},
           Case{"[\"\\\"" + std::string(1000, '[') + "\"]", true},
       }) {
    // Only the first 60 characters go into a failure message, since the deepest case runs to
    // 200000 characters.
    EXPECT_EQ(parseClientMessage(c.text).ok(), c.accepted) << c.text.substr(0, 60);
  }
  // The parsed value is plain data: the number compares equal to 1 and the JSON true reads back as
  // a bool.
  Result<values::PlainData> map = parseClientMessage(R"({"a":1,"b":[true,null]})");
  ASSERT_TRUE(map.ok());
  EXPECT_EQ((*map)["a"], 1);
  EXPECT_TRUE((*map)["b"][0].get<bool>());
}

}  // namespace
}  // namespace tovi::host
