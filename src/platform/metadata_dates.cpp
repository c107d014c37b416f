/*
 * Converts between seconds since the Unix epoch and the date texts of the metadata index, and
 * reads ISO dates. formatMetadataDate renders UTC fields through gmtime_r. parseMetadataDate and
 * parseIsoDateTime read fields at fixed positions with digits, then pass them to utcSeconds, which
 * rejects out-of-range fields and converts with timegm.
 */
#include "platform/metadata_dates.h"

#include <cstdio>
#include <ctime>

namespace tovi::platform {

namespace {

// Reads exactly count decimal digits starting at at, so "0105" at 0 with count 2 gives 1. Fails on
// a text too short or on any non-digit, leaving out partly filled.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

// Calendar fields in UTC to seconds; nothing when a field is out of range.
std::optional<std::int64_t> utcSeconds(int year, int month, int day, int hour, int minute, int second) {
  // Only upper bounds are checked for the time fields, since digits never yields a negative
  // number; second may be 60.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&fields));
}

}  // namespace

std::string formatMetadataDate(std::int64_t secondsSinceEpoch) {
  const std::time_t time = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm fields{};
  gmtime_r(&time, &fields);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d +0000", fields.tm_year + 1900,
                fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
  return buffer;
}

std::optional<std::int64_t> parseMetadataDate(std::string_view text) {
  int year, month, day, hour, minute, second, offsetHours, offsetMinutes;
  // The only form accepted is 25 characters with separators at fixed places, as in "2024-01-02
  // 03:04:05 +0130".
  if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':' || text[19] != ' ' || (text[20] != '+' && text[20] != '-')) {
    return std::nullopt;
  }
  if (!digits(text, 0, 4, year) || !digits(text, 5, 2, month) || !digits(text, 8, 2, day) ||
      !digits(text, 11, 2, hour) || !digits(text, 14, 2, minute) || !digits(text, 17, 2, second) ||
      !digits(text, 21, 2, offsetHours) || !digits(text, 23, 2, offsetMinutes)) {
    return std::nullopt;
  }
  std::optional<std::int64_t> seconds = utcSeconds(year, month, day, hour, minute, second);
  if (!seconds) return std::nullopt;
  // For "+0130" the offset is (1*60+30)*60 = 5400. A '+' zone is ahead of UTC, so 03:04:05 +0130
  // becomes 01:34:05 UTC.
  const std::int64_t offset = (offsetHours * 60 + offsetMinutes) * 60;
  return text[20] == '+' ? *seconds - offset : *seconds + offset;
}

std::optional<std::int64_t> parseIsoDateTime(std::string_view text) {
  int year, month, day, hour = 0, minute = 0, second = 0;
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (!digits(text, 0, 4, year) || !digits(text, 5, 2, month) || !digits(text, 8, 2, day))
    return std::nullopt;
  // Without a time part, or with fewer than 19 characters, the time is midnight. Anything after
  // the seconds, such as ".000000Z", is not read, so the text counts as UTC.
  if (text.size() >= 19 && (text[10] == 'T' || text[10] == ' ')) {
    if (!digits(text, 11, 2, hour) || !digits(text, 14, 2, minute) || !digits(text, 17, 2, second)) {
      return std::nullopt;
    }
  }
  return utcSeconds(year, month, day, hour, minute, second);
}

}  // namespace tovi::platform
