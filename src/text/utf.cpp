/*
 * Converts between UTF-8 and UTF-16 without failing: each ill-formed UTF-8 sequence and each
 * unpaired surrogate becomes U+FFFD. The decoder checks every continuation byte against the range
 * allowed at its position. Overlong forms, surrogates and values past U+10FFFF are therefore
 * caught byte by byte, and the byte that breaks a sequence is read again as a new lead.
 */
#include "text/utf.h"

namespace tovi::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Example: U+1F600 minus 0x10000 is 0xF600, which gives the pair D83D DE00.
void appendUtf16(std::u16string& out, char32_t code) {
  if (code >= 0x10000) {
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(code));
  }
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Each UTF-8 byte yields at most one UTF-16 unit, so this size is an upper bound.
  out.reserve(utf8.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i++];
    if (lead < 0x80) {
      out.push_back(lead);
      continue;
    }
    // The well-formed sequences: how many bytes follow the lead, and the range of the first of them
    // (narrower after E0, ED, F0 and F4, which excludes overlong forms, surrogates and values past
    // U+10FFFF).
    int following = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      following = 1;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      following = 2;
      code = lead & 0x0Fu;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      following = 3;
      code = lead & 0x07u;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out.push_back(kReplacement);  // 80..C1, F5..FF start nothing
      continue;
    }
    bool complete = true;
    for (int k = 0; k < following; ++k) {
      // Example: for E0 80 the 80 is below A0, so E0 yields one U+FFFD, and the 80, read again as
      // a lead, yields another.
      if (i == size || bytes[i] < low || bytes[i] > high) {
        complete = false;  // the maximal subpart ends before this byte, which is read again
        break;
      }
      code = (code << 6) | (bytes[i++] & 0x3Fu);
      // Only the first continuation byte has the narrowed range.
      low = 0x80;
      high = 0xBF;
    }
    appendUtf16(out, complete ? code : kReplacement);
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // A lower bound, since each unit gives at least one byte.
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t code = utf16[i];
    // A high surrogate followed by a low one is combined; for example, D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = U+1F600. Any other surrogate becomes U+FFFD, written as EF BF BD.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = kReplacement;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

}  // namespace tovi::text
