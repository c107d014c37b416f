/*
 * Parses a text from a websocket client into a list or a map. It first refuses text whose bracket
 * nesting exceeds kMaxClientMessageNesting, then anything that is not JSON, then any scalar.
 */
#include "host/websocket/client_message.h"

#include <string>

namespace tovi::host {

namespace {

// The deepest nesting of brackets outside strings, counted without parsing (stops past the limit).
int nestingDepth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    // Brackets inside strings do not count, and a backslash-escaped quote does not end the string:
    // ["\"[["] has depth 1.
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      // Returns as soon as the limit is passed, so a long run of opening brackets is not scanned
      // to its end.
      if (deepest > kMaxClientMessageNesting) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

Result<values::PlainData> parseClientMessage(std::string_view text) {
  if (nestingDepth(text) > kMaxClientMessageNesting) {
    return Error{"nested deeper than " + std::to_string(kMaxClientMessageNesting) + " levels"};
  }
  values::PlainData data = values::PlainData::parse(text, nullptr, /*allow_exceptions=*/false);
  if (data.is_discarded()) return Error{"not JSON"};
  if (!data.is_array() && !data.is_object()) return Error{"JSON that is neither a list nor a map"};
  return data;
}

}  // namespace tovi::host
