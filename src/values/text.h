#pragma once
// Script texts: immutable UTF-16 code units (lengths and ranges count code units), shared by reference.
// Conversions to and from UTF-8 happen at the edges (files, JSON, the page).

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "values/managed.h"

namespace tovi::values {

class TextBuffer final : public Managed {
 public:
  explicit TextBuffer(std::u16string chars) : chars_(std::move(chars)) {}

  std::u16string_view view() const noexcept { return chars_; }
  const std::u16string& chars() const noexcept { return chars_; }
  // Hash of the code units, computed once (texts are immutable).
  std::uint64_t hash() const noexcept;

 private:
  const std::u16string chars_;
  mutable std::atomic<std::uint64_t> hash_{0};
};

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// The shortest decimal text that reads back as the same double: plain decimal form for
// 1e-7 <= |x| < 1e21 (3, 2.5, 0.30000000000000004), exponent form outside it (1e+21),
// "INF", "-INF" and "NAN" for the non-finite values.
std::u16string numberToText(double value);

// The double read from the leading numeric part of a text after leading white space
// (sign, digits, fraction, exponent); 0 when the text has none.
double leadingDouble(std::u16string_view text);

}  // namespace tovi::values
