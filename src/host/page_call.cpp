/*
 * Builds the texts the host sends into a page and reads what comes back. Names are checked against
 * ASCII identifier rules and a reserved-word table, and plain data becomes UTF-8 JSON text.
 * argumentBody puts one JSON.parse line per key before a body, fallbackCall packs all values into
 * one encoded text, and replyData turns a script result into a list or a map.
 */
#include "host/page_call.h"

#include <algorithm>
#include <array>

#include "library/text_encodings.h"
#include "values/text.h"
#include "values/transient_values.h"

namespace tovi::host {

namespace {

// Words a parameter name may not be (strict mode and future reserved words included, since the body
// may run in strict code).
constexpr std::array<std::string_view, 47> kReservedWords = {
    "await",      "break",     "case",     "catch",   "class",     "const",  "continue",   "debugger",
    "default",    "delete",    "do",       "else",    "enum",      "export", "extends",    "false",
    "finally",    "for",       "function", "if",      "import",    "in",     "instanceof", "new",
    "null",       "return",    "super",    "switch",  "this",      "throw",  "true",       "try",
    "typeof",     "var",       "void",     "while",   "with",      "yield",  "let",        "static",
    "implements", "interface", "package",  "private", "protected", "public", "arguments"};

bool identifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool identifierPart(char c) {
  return identifierStart(c) || (c >= '0' && c <= '9');
}

}  // namespace

// A name passes when its first character is a letter, '_' or '$', the rest add digits, and it is
// neither in the table nor "eval": "a1" and "$x" pass, while "1a", "let" and any non-ASCII name
// fail.
bool isPageIdentifier(std::string_view name) {
  if (name.empty() || !identifierStart(name.front())) return false;
  if (!std::all_of(name.begin() + 1, name.end(), identifierPart)) return false;
  return std::find(kReservedWords.begin(), kReservedWords.end(), name) == kReservedWords.end() &&
         name != "eval";
}

std::string pageJson(const values::PlainData& data) {
  // Discarded data, such as the result of a failed parse, is sent as the JSON null rather than as
  // text.
  if (data.is_discarded()) return "null";
  // Texts come from the engine's one conversion, which writes U+FFFD for unpaired surrogates; the
  // replacement here only guards against bytes from elsewhere.
  try {
    return values::writeCompactJson(data);
  } catch (const nlohmann::json::exception&) {
    return data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

std::optional<ArgumentBody> argumentBody(std::string_view body, const values::PlainData& values,
                                         std::string* badKey) {
  ArgumentBody call;
  std::string prefix;
  if (values.is_object()) {
    for (const auto& [key, value] : values.items()) {
      // The first bad key ends the build and nothing is returned, so a page never gets a body that
      // names an unbound argument.
      if (!isPageIdentifier(key)) {
        if (badKey) *badKey = key;
        return std::nullopt;
      }
      prefix += key + " = JSON.parse(" + key + ");\n";
      call.arguments.emplace_back(key, pageJson(value));
    }
  }
  call.body = prefix + std::string(body);
  return call;
}

std::string encodedValue(const values::PlainData& data) {
  return library::base64Encode(library::percentEncodeQuery(pageJson(data)));
}

std::string fallbackCall(std::string_view body, const values::PlainData& values) {
  // Without a "(" find gives npos and the whole body becomes the name: "app.foo(a)" gives
  // "app.foo({...});", and "go" gives "go({...});".
  const std::string_view name = body.substr(0, body.find('('));
  return std::string(name) + "({'json_values': '" + encodedValue(values) + "'});";
}

std::optional<values::PlainData> replyData(const values::Value& result) {
  values::Value value = result;
  if (value.isReturnResult()) value = value.asReturnResult()->get();
  if (value.isUndefinedOrNothing()) return std::nullopt;
  if (value.isText()) {
    values::PlainData parsed =
        values::PlainData::parse(values::utf16ToUtf8(value.textView()), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_array() || parsed.is_object()) return parsed;
    return std::nullopt;
  }
  values::PlainData data = values::interpretationToJSON(value);
  if (data.is_discarded()) return std::nullopt;
  return data;
}

}  // namespace tovi::host
