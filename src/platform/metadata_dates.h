#pragma once
// Dates of the metadata index as texts "yyyy-MM-dd HH:mm:ss +0000" (UTC), the form scripts read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovi::platform {

std::string formatMetadataDate(std::int64_t secondsSinceEpoch);
// The seconds of a "yyyy-MM-dd HH:mm:ss +0000" text (any "+hhmm"/"-hhmm" offset), or nothing.
std::optional<std::int64_t> parseMetadataDate(std::string_view text);
// An ISO 8601 date and time as containers write it ("2024-01-02T03:04:05.000000Z"), or nothing.
std::optional<std::int64_t> parseIsoDateTime(std::string_view text);

}  // namespace tovi::platform
