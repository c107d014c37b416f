/*
 * Backs the text values: it hashes, builds and grows shared UTF-16 buffers and converts numbers to
 * and from text. joined makes a growable buffer, and appendInPlace then extends it while a value
 * still covers its whole used part. hash caches its result only for fixed buffers, whose length
 * never changes. numberToText and leadingDouble use the standard to_chars and from_chars, and the
 * sign, white space, exponent and overflow rules are handled here around those calls.
 */
#include "values/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "text/utf.h"

namespace tovi::values {

namespace {

// Each 16-bit code unit is hashed as one step, not byte by byte.
std::uint64_t hashOf(std::u16string_view units) noexcept {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char16_t unit : units) {
    h ^= static_cast<std::uint64_t>(unit);
    h *= 1099511628211ull;
  }
  return h == 0 ? 1 : h;  // 0 means "not computed yet"
}

}  // namespace

Ref<TextBuffer> TextBuffer::joined(std::u16string_view prefix, std::u16string_view suffix) {
  const std::size_t length = prefix.size() + suffix.size();
  // The room is twice the joined length and at least 16: joining 5 and 3 code units gives room for
  // 16, so the next 8 appended units fit in place.
  Ref<TextBuffer> buffer(new TextBuffer(Growable{}, std::max<std::size_t>(length * 2, 16)));
  std::copy(prefix.begin(), prefix.end(), buffer->chars_.data());
  std::copy(suffix.begin(), suffix.end(), buffer->chars_.data() + prefix.size());
  buffer->used_.store(length, std::memory_order_release);
  return buffer;
}

bool TextBuffer::appendInPlace(std::size_t length, std::u16string_view suffix) noexcept {
  // The compare-exchange succeeds only while used_ still equals length. With 8 of 16 used, a value
  // of length 8 that appends 4 moves used to 12; a later append from another length-8 value then
  // sees 12 and returns false.
  if (!growable_ || suffix.size() > chars_.size() - length) return false;
  std::size_t expected = length;
  // Claim the room first: a concurrent append to the same value then copies instead.
  if (!used_.compare_exchange_strong(expected, length + suffix.size(), std::memory_order_acq_rel))
    return false;
  // `suffix` may lie in this buffer, but only below `length`: it does not overlap what is written.
  std::copy(suffix.begin(), suffix.end(), chars_.data() + length);
  return true;
}

std::uint64_t TextBuffer::hash(std::size_t length) const noexcept {
  const std::u16string_view units(chars_.data(), length);
  // Growable buffers are not cached because values of different lengths share one buffer, so a
  // single cached hash would fit only one of them.
  if (growable_) return hashOf(units);
  std::uint64_t cached = hash_.load(std::memory_order_relaxed);
  if (cached != 0) return cached;
  cached = hashOf(units);
  hash_.store(cached, std::memory_order_relaxed);
  return cached;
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
  // With no precision given, to_chars writes the shortest text that reads back exactly; for
  // example, 1e21 gives "1e+21".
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
    // A plus sign is dropped because from_chars rejects it.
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
    // The exponent is taken only when a digit follows, so "3e" and "3e+" both read as 3.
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
    // A minus sign after the e marks an underflow: "1e-400" gives 0 and "1e400" gives infinity,
    // each with the sign of the mantissa kept.
    const bool tiny = e != std::string::npos && ascii.find('-', e) != std::string::npos;
    value = tiny ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
  }
  return value;
}

}  // namespace tovi::values
