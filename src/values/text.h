#pragma once
// Script texts: immutable UTF-16 code units (lengths and ranges count code units), shared by reference.
// Conversions to and from UTF-8 happen at the edges (files, JSON, the page).
//
// Appending. A text value is a buffer and a length (the value keeps the length). A buffer made by an
// append has room to spare: the next append to a value whose length is the buffer's used length writes
// behind it in place and claims the room with one atomic step, so `$s = $s . 'x'` in a loop is
// amortised linear. Code units below a buffer's used length never change, so every value sharing the
// buffer keeps its text; a second append to the same shorter value finds the room taken and copies.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "values/managed.h"

namespace tovi::values {

class TextBuffer final : public Managed {
 public:
  // A buffer of exactly these code units; it never grows in place.
  explicit TextBuffer(std::u16string chars)
      : chars_(std::move(chars)), used_(chars_.size()), growable_(false) {}
  // A buffer holding prefix then suffix, with room for appends.
  static Ref<TextBuffer> joined(std::u16string_view prefix, std::u16string_view suffix);

  const char16_t* data() const noexcept { return chars_.data(); }
  // The code units written so far; values may use any prefix of them.
  std::size_t size() const noexcept { return used_.load(std::memory_order_acquire); }
  bool growable() const noexcept { return growable_; }
  // Writes suffix behind the first `length` code units when they are the whole used part and the room
  // suffices; false (nothing changed) otherwise.
  bool appendInPlace(std::size_t length, std::u16string_view suffix) noexcept;
  // Hash of the first `length` code units; computed once for a buffer that never grows.
  std::uint64_t hash(std::size_t length) const noexcept;

 private:
  struct Growable {};
  TextBuffer(Growable, std::size_t capacity) : chars_(capacity, u'\0'), used_(0), growable_(true) {}

  std::u16string chars_;  // never resized after construction: sharing values point into it
  std::atomic<std::size_t> used_;
  const bool growable_;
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
