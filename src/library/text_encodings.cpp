/*
 * Implements the Base64, percent and UTF byte encodings declared for the built-ins. One alphabet
 * feeds both the encoder and a 256-entry reverse table built at compile time. The strict and
 * lenient Base64 decoders read that table differently. The strict one refuses any character that
 * maps to -1; the lenient one skips those characters, apart from '='. UTF-8 decoding is left to
 * ICU, while UTF-16 is assembled by hand from byte pairs.
 */
#include "library/text_encodings.h"

#include <unicode/ustring.h>

#include <array>
#include <cstdint>
#include <type_traits>

#include "values/text.h"

namespace tovi::library {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of each alphabet character, -1 for every other byte.
constexpr std::array<std::int8_t, 256> kDecodeTable = [] {
  std::array<std::int8_t, 256> table{};
  // Starting from all -1 makes '=' and every byte outside the alphabet invalid in a lookup.
  table.fill(-1);
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}();

// Letters, digits and the listed punctuation pass through percentEncodeQuery unchanged. Everything
// else, including space, '%' and '#', is escaped.
bool inQueryCharacterSet(unsigned char byte) {
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
    return true;
  switch (byte) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '@':
    case '_':
    case '~':
      return true;
    default:
      return false;
  }
}

// Base64 into a text of any code unit; the output is sized once and filled by index (this runs on
// every part of a file moved through the page bridge).
template <typename Text>
Text encodeBase64(std::string_view bytes) {
  // Sized for whole groups and prefilled with '=', so the tail needs no separate padding step. For
  // example, 4 bytes give 8 characters, and the last group keeps two '='.
  Text out((bytes.size() + 2) / 3 * 4, typename Text::value_type('='));
  auto byteAt = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
  };
  std::size_t i = 0;
  std::size_t o = 0;
  for (; i + 3 <= bytes.size(); i += 3, o += 4) {
    const std::uint32_t group = (byteAt(i) << 16) | (byteAt(i + 1) << 8) | byteAt(i + 2);
    out[o] = kAlphabet[(group >> 18) & 63];
    out[o + 1] = kAlphabet[(group >> 12) & 63];
    out[o + 2] = kAlphabet[(group >> 6) & 63];
    out[o + 3] = kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One remaining byte fills two characters and two remaining bytes fill three; the places not
    // written keep their '='.
    const std::uint32_t group = (byteAt(i) << 16) | (rest == 2 ? byteAt(i + 1) << 8 : 0);
    out[o] = kAlphabet[(group >> 18) & 63];
    out[o + 1] = kAlphabet[(group >> 12) & 63];
    if (rest == 2) out[o + 2] = kAlphabet[(group >> 6) & 63];
  }
  return out;
}

template <typename Char>
std::optional<std::string> decodeBase64Strictly(std::basic_string_view<Char> text) {
  // Only whole four-character groups are accepted, so unpadded input such as "TQ" is refused.
  if (text.size() % 4 != 0) return std::nullopt;
  auto valueAt = [&](std::size_t at) -> std::int32_t {
    const auto unit = static_cast<std::make_unsigned_t<Char>>(text[at]);
    // Code units above 255 and every character outside the alphabet map to -1 and reject the text.
    // This includes '=' anywhere outside the padding places.
    return unit < 256 ? kDecodeTable[unit] : -1;
  };
  std::string out(text.size() / 4 * 3, '\0');
  std::size_t o = 0;
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    // Padding may fill the last one or two places of the last group only.
    const int padding = !last ? 0 : text[at + 3] != Char('=') ? 0 : text[at + 2] != Char('=') ? 1 : 2;
    std::uint32_t group = 0;
    for (int i = 0; i < 4 - padding; ++i) {
      const std::int32_t value = valueAt(at + i);
      if (value < 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    // Shifting by the missing six-bit places aligns the group as if it had four characters: "TQ=="
    // has padding 2, keeps two values and emits one byte.
    group <<= 6 * padding;
    out[o++] = static_cast<char>(group >> 16);
    if (padding < 2) out[o++] = static_cast<char>((group >> 8) & 0xFF);
    if (padding < 1) out[o++] = static_cast<char>(group & 0xFF);
  }
  // The buffer was sized for full groups; padding wrote fewer bytes.
  out.resize(o);
  return out;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  return encodeBase64<std::string>(bytes);
}

std::u16string base64EncodeText(std::string_view bytes) {
  return encodeBase64<std::u16string>(bytes);
}

std::string base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  // An accumulator: each alphabet character adds six bits, and a byte is emitted once eight are
  // present. bitCount never exceeds 12, so the bits still owed always fit. "TWE" goes to 6, then
  // 12 (emit, 4 left), then 10 (emit, 2 left): two bytes, "Ma".
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (const char c : text) {
    if (c == '=') {
      // Padding ends a group: the bits left over belong to no byte.
      bits = 0;
      bitCount = 0;
      continue;
    }
    const std::int8_t value = kDecodeTable[static_cast<unsigned char>(c)];
    if (value < 0) continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      out.push_back(static_cast<char>((bits >> bitCount) & 0xFF));
    }
  }
  return out;
}

std::optional<std::string> base64DecodeStrict(std::string_view text) {
  return decodeBase64Strictly(text);
}

std::optional<std::string> base64DecodeStrict(std::u16string_view text) {
  return decodeBase64Strictly(text);
}

std::string percentEncodeQuery(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (inQueryCharacterSet(byte)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      // Upper-case hex digits: a space becomes %20, and the UTF-8 bytes of é become %C3%A9.
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

std::u16string decodeUtf8(std::string_view bytes) {
  return values::utf8ToUtf16(bytes);
}

std::optional<std::u16string> decodeUtf8Strict(std::string_view bytes) {
  // ICU takes int32 lengths, so longer input is refused rather than truncated.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  const auto length = static_cast<int32_t>(bytes.size());
  UErrorCode status = U_ZERO_ERROR;
  int32_t units = 0;
  // The first call only measures. With no buffer, ICU reports the needed length with
  // U_BUFFER_OVERFLOW_ERROR, which is expected. Any other failure, such as an ill-formed sequence,
  // means the bytes are not UTF-8.
  u_strFromUTF8(nullptr, 0, &units, bytes.data(), length, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::u16string text(static_cast<std::size_t>(units), u'\0');
  // The status is reset because ICU functions return at once when handed a failure status.
  status = U_ZERO_ERROR;
  u_strFromUTF8(text.data(), units, nullptr, bytes.data(), length, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return text;
}

std::u16string decodeUtf16(std::string_view bytes) {
  auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  std::size_t start = 0;
  bool bigEndian = true;
  if (bytes.size() >= 2 && byteAt(0) == 0xFE && byteAt(1) == 0xFF) {
    start = 2;
  } else if (bytes.size() >= 2 && byteAt(0) == 0xFF && byteAt(1) == 0xFE) {
    start = 2;
    bigEndian = false;
  } else {
    // Latin text has its zero bytes first in big-endian order and second in little-endian order.
    std::size_t zeroFirst = 0;
    std::size_t zeroSecond = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      if (byteAt(i) == 0) ++zeroFirst;
      if (byteAt(i + 1) == 0) ++zeroSecond;
    }
    // Ties, including input with no zero bytes, choose big-endian. The bytes 41 00 count one
    // zeroSecond and are read as little-endian U+0041.
    bigEndian = zeroFirst >= zeroSecond;
  }
  std::u16string out;
  out.reserve((bytes.size() - start) / 2);
  // The loop needs both bytes of a pair, so an odd last byte is left out.
  for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
    const unsigned high = bigEndian ? byteAt(i) : byteAt(i + 1);
    const unsigned low = bigEndian ? byteAt(i + 1) : byteAt(i);
    out.push_back(static_cast<char16_t>((high << 8) | low));
  }
  return out;
}

}  // namespace tovi::library
