#pragma once
// What a client may send: one JSON text whose top level is a list or a map, within the limits below.

#include <cstddef>
#include <string_view>

#include "platform/result.h"
#include "values/json_conversion.h"

namespace tovi::host {

// A larger message closes the connection (1009): a client must not make us buffer without bound.
inline constexpr std::size_t kMaxClientMessageBytes = 16 * 1024 * 1024;
// Deeper nesting drops the message: the conversions into and out of script values recurse per level.
inline constexpr int kMaxClientMessageNesting = 512;

// The message as plain data, or why it is dropped (not JSON, a scalar, nested too deeply).
Result<values::PlainData> parseClientMessage(std::string_view text);

}  // namespace tovi::host
