// The texts of page calls, without a web view: argument bodies, the fallback form, the encoded value
// and the reply to a page message.

#include "host/page_call.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "values/text.h"
#include "values/transient_values.h"

namespace tovi::host {
namespace {

using values::PlainData;
using values::Value;

// What the page does with an encoded value: Base64, then URL decoding.
std::string decodeAsThePageDoes(const std::string& encoded) {
  gsize length = 0;
  // g_base64_decode returns a new buffer that is freed with g_free. The length is given
  // explicitly, so zero bytes inside the text survive.
  guchar* bytes = g_base64_decode(encoded.c_str(), &length);
  std::string percent(reinterpret_cast<char*>(bytes), length);
  g_free(bytes);
  // g_uri_unescape_string returns NULL for invalid escapes; that case becomes an empty text, which
  // then fails the comparison.
  char* text = g_uri_unescape_string(percent.c_str(), nullptr);
  std::string decoded = text ? text : "";
  g_free(text);
  return decoded;
}

TEST(PageCall, NamesThatCanBindAnArgument) {
  struct Case {
    const char* name;
    bool ok;
  };
  // Names count as good only if they are made of ASCII letters, digits, underscore and the dollar
  // sign and do not start with a digit. Reserved words, literals such as null and true, and eval
  // and await are all rejected.
  const Case cases[] = {{"data", true},      {"a", true},      {"_x1", true},   {"$", true},
                        {"camelCase", true}, {"", false},      {"1a", false},   {"a b", false},
                        {"a-b", false},      {"class", false}, {"null", false}, {"true", false},
                        {"let", false},      {"yield", false}, {"ü", false},    {"a;b", false},
                        {"eval", false},     {"await", false}};
  for (const Case& c : cases) EXPECT_EQ(isPageIdentifier(c.name), c.ok) << c.name;
}

TEST(PageCall, EachArgumentGoesAsJsonTextParsedFirstInTheBody) {
  std::string badKey;
  auto call =
      argumentBody("app.foo(a, b)", PlainData::parse(R"({"a":1,"b":[2,"x"],"c":null,"d":true})"), &badKey);
  ASSERT_TRUE(call);
  // Each key gets one line that replaces its JSON text with the parsed value, in the order a, b,
  // c, d, before the original body runs.
  EXPECT_EQ(call->body,
            "a = JSON.parse(a);\nb = JSON.parse(b);\nc = JSON.parse(c);\nd = JSON.parse(d);\napp.foo(a, b)");
  // Each argument goes to the page as the JSON text of its value, paired with its key.
  const std::vector<std::pair<std::string, std::string>> arguments = {
      {"a", "1"}, {"b", "[2,\"x\"]"}, {"c", "null"}, {"d", "true"}};
  EXPECT_EQ(call->arguments, arguments);

  // On failure, the first key that cannot bind an argument is reported through badKey.
  EXPECT_FALSE(argumentBody("app.foo(a)", PlainData::parse(R"({"a":1,"for":2})"), &badKey));
  EXPECT_EQ(badKey, "for");
  // Without any values, the body is returned unchanged and has no arguments.
  auto none = argumentBody("app.bar();", PlainData());
  ASSERT_TRUE(none);
  EXPECT_EQ(none->body, "app.bar();");
  EXPECT_TRUE(none->arguments.empty());
}

TEST(PageCall, TheFallbackFormNamesTheFunctionAndEncodesTheValues) {
  const PlainData values = PlainData::parse(R"({"a":1,"b":"it's 100% + \"x\" é 😀"})");
  const std::string call = fallbackCall("app.foo(a, b)", values);
  const std::string prefix = "app.foo({'json_values': '";
  ASSERT_TRUE(call.starts_with(prefix)) << call;
  ASSERT_TRUE(call.ends_with("'});")) << call;
  // The encoded part lies between the prefix and the four closing characters "'});".
  const std::string encoded = call.substr(prefix.size(), call.size() - prefix.size() - 4);
  // Only Base64 characters may appear, so nothing in the value can end the quoted string early.
  EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  EXPECT_EQ(PlainData::parse(decodeAsThePageDoes(encoded)), values);
  // "app.main_settings.quit_warning(" has 31 characters and "{'jso" has 5, so 36 characters show
  // that the function name is kept and the map opens right after it.
  EXPECT_EQ(
      fallbackCall("app.main_settings.quit_warning(data)", PlainData::parse(R"({"data":1})")).substr(0, 36),
      "app.main_settings.quit_warning({'jso");
}

TEST(PageCall, RepliesToPageMessages) {
  struct Case {
    const char* name;
    Value result;
    std::optional<PlainData> reply;
  };
  // A text gives a reply only when it parses as a JSON list or map. A text of a number, the text
  // NULL, undefined and an empty value give none. A number gives itself, and a returned result is
  // unwrapped first.
  const Case cases[] = {
      {"a text of a list", Value::text(u"[1,2]"), PlainData::parse("[1,2]")},
      {"a text of a map", Value::text(u"{\"a\":[true,null]}"), PlainData::parse(R"({"a":[true,null]})")},
      {"a text that is not JSON", Value::text(u"abc"), std::nullopt},
      {"a text of a number", Value::text(u"12"), std::nullopt},
      {"the text NULL", Value::text(u"NULL"), std::nullopt},
      {"undefined", Value::undefined(), std::nullopt},
      {"nothing", Value(), std::nullopt},
      {"a returned text of a list",
       Value::returnResult(values::PHPReturnResult::construct(Value::text(u"[3]"))), PlainData::parse("[3]")},
      {"a number", Value::number(5), PlainData(5)},
  };
  for (const Case& c : cases) {
    std::optional<PlainData> reply = replyData(c.result);
    EXPECT_EQ(reply.has_value(), c.reply.has_value()) << c.name;
    // The values are compared only when both are present; a difference in presence has already
    // failed the check above.
    if (reply && c.reply) {
      EXPECT_EQ(*reply, *c.reply) << c.name;
    }
  }
}

TEST(PageCall, TextsForThePageAreValidUtf8) {
  // An unpaired surrogate from a script text becomes U+FFFD on its way to the page.
  const std::u16string broken = u"a\xD800z";
  const PlainData data = values::utf16ToUtf8(broken);
  // EF BF BD is the UTF-8 encoding of U+FFFD, which takes the place of the lone surrogate between
  // a and z.
  EXPECT_EQ(pageJson(data), "\"a\xEF\xBF\xBDz\"");
  EXPECT_TRUE(g_utf8_validate(pageJson(data).c_str(), -1, nullptr));
}

}  // namespace
}  // namespace tovi::host
