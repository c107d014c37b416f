// The page bridge in a running app, in both forms of page calls: messages from the page reach the
// program's "receive_messages" and come back as replies; "send" and "send_result" reach the page.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app_fixture.h"

namespace tovi::host::testing {
namespace {

// Each test in this fixture runs once for each PageCallForm that the instantiation below lists.
class PageBridge : public ::testing::TestWithParam<PageCallForm> {
 protected:
  // The value of each reply the page has got, in arrival order.
  static std::vector<Json> replies(RunningApp& running) {
    std::vector<Json> values;
    // The last element of each "reply" entry in the page's record is the value that came back.
    for (const Json& entry : running.seenOf("reply")) values.push_back(entry.back());
    return values;
  }
};

TEST_P(PageBridge, RepliesArriveAsTheProgramReturnedThem) {
  RunningApp running({}, GetParam());
  // The nested value includes true, null, escaped quotes, a closing script tag and characters
  // outside the Basic Multilingual Plane, all of which must survive the trip to the page and back.
  const Json nested = Json::parse(R"([[1,[2,[3]]],true,null,"it's \"q\"","</script>","😀 𝄞"])");
  const Json map = {{"nested", {{1}, {2, {3}}}},
                    {"quote", "it's \"quoted\" \\ here"},
                    {"tag", "</script><script>alert(1)</script>"},
                    {"astral", "😀 𝄞 ü"},
                    {"none", nullptr}};
  struct Case {
    const char* name;
    Json message;
    // A reply of nullopt means the message must produce no reply at all.
    std::optional<Json> reply;
  };
  const std::vector<Case> cases = {
      {"a map comes back as a map", {{"kind", "echo"}, {"value", map}}, map},
      {"the text [1,2] arrives as a list", {{"kind", "text"}, {"text", "[1,2]"}}, Json::parse("[1,2]")},
      {"the text abc gives no reply", {{"kind", "text"}, {"text", "abc"}}, std::nullopt},
      {"a JSON text with true, null, quotes and astral characters",
       {{"kind", "text"}, {"text", nested.dump()}},
       nested},
      {"a text of a number gives no reply", {{"kind", "text"}, {"text", "12"}}, std::nullopt},
  };
  // A multiset, because replies may arrive in any order and two equal replies must both be
  // counted.
  std::multiset<std::string> expected;
  for (const Case& c : cases) {
    running.post(c.message);
    if (c.reply) expected.insert(c.reply->dump());
  }
  ASSERT_TRUE(pumpUntil([&] { return replies(running).size() >= expected.size(); }));
  // Four text messages are posted, so the fourth "received text" line shows that the program has
  // seen them all, including the ones that give no reply.
  ASSERT_TRUE(running.waitForLine("received text", 4));
  pumpFor(0.5);  // a reply that should not come would have come by now
  std::multiset<std::string> got;
  for (const Json& reply : replies(running)) got.insert(reply.dump());
  EXPECT_EQ(got, expected);
}

TEST_P(PageBridge, BodiesThatAreNotMapsAreDroppedAndTheNextIsDelivered) {
  RunningApp running({}, GetParam());
  // The five bodies before the last are dropped: four are not maps, and one is a map with a cycle
  // that cannot be serialized. Only the final echo is delivered.
  running.evaluate(
      "post('text'); post(5); post([1, 2]); post(null);"
      "var cyclic = {kind: 'echo'}; cyclic.self = cyclic; post(cyclic);"
      "post({kind: 'echo', value: {after: 'bad bodies'}}); 'posted'");
  ASSERT_TRUE(pumpUntil([&] { return !replies(running).empty(); }));
  pumpFor(0.3);
  EXPECT_EQ(replies(running), std::vector<Json>{Json({{"after", "bad bodies"}})});
  EXPECT_EQ(running.countLines("received echo"), 1);
  const auto lines = running.lines();
  // Each of the five dropped bodies logs exactly one "page message dropped" line.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("page message dropped"); }),
            5);
}

TEST_P(PageBridge, ABurstOfPostsLosesNone) {
  RunningApp running({}, GetParam());
  // All 1000 posts are made in one evaluation, so they arrive as a single burst.
  running.evaluate("for (var i = 0; i < 1000; i++) post({kind: 'count', i: i}); 'posted'");
  ASSERT_TRUE(pumpUntil([&] { return replies(running).size() >= 1000; }, 60));
  std::set<int> numbers;
  for (const Json& reply : replies(running)) numbers.insert(reply.at("i").get<int>());
  // A set of 1000 integers whose smallest is 0 and largest is 999 must contain each of 0 to 999
  // exactly once, so no post was lost and none was duplicated.
  EXPECT_EQ(numbers.size(), 1000u);
  EXPECT_EQ(*numbers.begin(), 0);
  EXPECT_EQ(*numbers.rbegin(), 999);
}

TEST_P(PageBridge, SendCallsThePageFunctionWithTheValuesAndTheCallbackOnce) {
  RunningApp running({}, GetParam());
  running.post({{"kind", "send"}, {"body", "app.foo(a, b)"}, {"values", {{"a", 1}, {"b", {2, "x"}}}}});
  ASSERT_TRUE(running.waitForLine("send callback"));
  pumpFor(0.3);
  EXPECT_EQ(running.countLines("send callback"), 1);
  const std::vector<Json> calls = running.seenOf("foo");
  ASSERT_EQ(calls.size(), 1u);
  // The preferred form passes each value as its own argument; the fallback form passes one encoded
  // map holding all the values.
  if (GetParam() == PageCallForm::preferred) {
    EXPECT_EQ(calls[0], Json::parse(R"(["foo","arguments",1,[2,"x"]])"));
  } else {
    EXPECT_EQ(calls[0], Json::parse(R"(["foo","encoded",{"a":1,"b":[2,"x"]}])"));
  }
}

TEST_P(PageBridge, SendResultTextsDecodeExactly) {
  RunningApp running({}, GetParam());
  // The texts hold quotes, a newline, plus and percent signs, URL characters and non-ASCII
  // characters, all of which a wrong JSON or URL decoding would change.
  const std::vector<std::string> texts = {"it's \"quoted\"", "line one\nline two", "1 + 1 = 2",
                                          "100% sure",       "ünïcödé 😀 𝄞",        "?&=#/ a%20b"};
  for (const std::string& text : texts) running.post({{"kind", "send_result"}, {"text", text}});
  ASSERT_TRUE(pumpUntil([&] { return running.seenOf("result").size() >= texts.size(); }));
  std::multiset<std::string> got;
  for (const Json& entry : running.seenOf("result")) got.insert(entry.at(1).get<std::string>());
  EXPECT_EQ(got, std::multiset<std::string>(texts.begin(), texts.end()));
}

INSTANTIATE_TEST_SUITE_P(Forms, PageBridge,
                         ::testing::Values(PageCallForm::preferred, PageCallForm::fallback),
                         [](const ::testing::TestParamInfo<PageCallForm>& info) {
                           // Gives each instance a readable name, preferred or fallback.
                           return info.param == PageCallForm::preferred ? std::string("preferred")
                                                                        : std::string("fallback");
                         });

TEST(PageBridgeSend, AKeyThatCannotNameAnArgumentCallsNothingAndTheCallbackOnce) {
  RunningApp running({}, PageCallForm::preferred);
  // None of the four keys can name an argument: one has a space, one is a reserved word, one
  // starts with a digit, and one is empty.
  for (const char* key : {"a b", "class", "1a", ""}) {
    running.post({{"kind", "send"}, {"body", "app.foo(a)"}, {"values", {{"a", 1}, {key, 2}}}});
  }
  ASSERT_TRUE(running.waitForLine("send callback", 4));
  pumpFor(0.3);
  // Each refused send still invokes its callback exactly once, so four posts give four callbacks.
  EXPECT_EQ(running.countLines("send callback"), 4);
  EXPECT_TRUE(running.seenOf("foo").empty());
}

}  // namespace
}  // namespace tovi::host::testing
