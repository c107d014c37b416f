#include "values/text.h"

#include <array>
#include <charconv>
#include <cmath>

#include "text/utf.h"

namespace tovi::values {

std::uint64_t TextBuffer::hash() const noexcept {
  std::uint64_t cached = hash_.load(std::memory_order_relaxed);
  if (cached != 0) return cached;
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char16_t unit : chars_) {
    h ^= static_cast<std::uint64_t>(unit);
    h *= 1099511628211ull;
  }
  if (h == 0) h = 1;  // 0 means "not computed yet"
  hash_.store(h, std::memory_order_relaxed);
  return h;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  return text::utf8ToUtf16(utf8);
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  return text::utf16ToUtf8(utf16);
}

std::u16string numberToText(double value) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value > 0 ? u"INF" : u"-INF";
  std::array<char, 400> buffer;
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0 || (magnitude >= 1e-7 && magnitude < 1e21);
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    plain ? std::chars_format::fixed : std::chars_format::scientific);
  return std::u16string(buffer.data(), result.ptr);
}

namespace {

bool isLeadingSpace(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u'\f' || unit == u'\v' ||
         unit == 0x00A0 || unit == 0x2028 || unit == 0x2029 || unit == 0xFEFF;
}

bool isDigit(char16_t unit) {
  return unit >= u'0' && unit <= u'9';
}

}  // namespace

double leadingDouble(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isLeadingSpace(text[i])) ++i;
  std::string ascii;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') ascii.push_back('-');
    ++i;
  }
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) {
    ascii.push_back(static_cast<char>(text[i++]));
    ++digits;
  }
  if (i < text.size() && text[i] == u'.') {
    ascii.push_back('.');
    ++i;
    while (i < text.size() && isDigit(text[i])) {
      ascii.push_back(static_cast<char>(text[i++]));
      ++digits;
    }
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
      exponent.push_back(static_cast<char>(text[j++]));
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) exponent.push_back(static_cast<char>(text[j++]));
      ascii += exponent;
    }
  }
  double value = 0;
  const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value unchanged on overflow; follow strtod (infinity or zero).
    const bool negative = !ascii.empty() && ascii[0] == '-';
    const auto e = ascii.find('e');
    const bool tiny = e != std::string::npos && ascii.find('-', e) != std::string::npos;
    value = tiny ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
  }
  return value;
}

}  // namespace tovi::values
