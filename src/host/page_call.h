#pragma once
// The texts the app sends into the page: calls of page functions with named arguments, their
// fallback form for web views without asynchronous calls, and the reply to a page message.
//
//   auto body = argumentBody("app.foo(a, b)", {{"a", 1}, {"b", {2, "x"}}});
//   // body->body == "a = JSON.parse(a);\nb = JSON.parse(b);\napp.foo(a, b)"
//   // body->arguments == {{"a", "1"}, {"b", "[2,\"x\"]"}}
//
// The web view passes only numbers, texts and maps as arguments (a list, boolean or null fails the
// whole call), so every argument goes as its JSON text and the body parses it first.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "values/json_conversion.h"
#include "values/value.h"

namespace tovi::host {

// A name the page can bind as a parameter: an ASCII identifier that is not a reserved word.
bool isPageIdentifier(std::string_view name);

struct ArgumentBody {
  std::string body;
  std::vector<std::pair<std::string, std::string>> arguments;  // name → JSON text, in key order
};

// The body with one "k = JSON.parse(k);" line per key before it, or nothing when a key cannot be
// bound (the name is returned in `badKey`). Values that are not a map give no arguments.
std::optional<ArgumentBody> argumentBody(std::string_view body, const values::PlainData& values,
                                         std::string* badKey = nullptr);

// Compact JSON text of plain data, valid UTF-8 (the web view takes nothing else).
std::string pageJson(const values::PlainData& data);

// JSON text, percent-encoded for a URL query, then Base64: what the page decodes with Base64, URL
// decoding and JSON parsing.
std::string encodedValue(const values::PlainData& data);

// The fallback form of a call: the text before the body's first "(", then "({'json_values': '…'});".
std::string fallbackCall(std::string_view body, const values::PlainData& values);

// The reply to a page message from the result of "receive_messages": a returned value is unwrapped, a
// text must be JSON of a list or a map, nothing and undefined give no reply.
std::optional<values::PlainData> replyData(const values::Value& result);

inline constexpr std::string_view kReplyBody = "app.receive_messages(data);";

}  // namespace tovi::host
