#pragma once
// Byte encodings of texts used by the built-ins: Base64 (standard alphabet), percent-encoding with
// the URL query character set, and reading bytes back as UTF-8 or UTF-16.

#include <optional>
#include <string>
#include <string_view>

namespace tovi::library {

// Standard alphabet, padded with "=", no line breaks.
std::string base64Encode(std::string_view bytes);
// The same as a script text.
std::u16string base64EncodeText(std::string_view bytes);
// Decodes the characters of the alphabet and skips every other character (line breaks, white space).
// Padding ends a group; a group of a single character carries less than a byte and is dropped.
std::string base64Decode(std::string_view text);
// Decodes padded standard Base64 and nothing else: no other character, no missing padding, no data
// after it. Gives nothing for any other text, so a caller can refuse it before writing a byte.
std::optional<std::string> base64DecodeStrict(std::string_view text);
std::optional<std::string> base64DecodeStrict(std::u16string_view text);

// Percent-encodes every UTF-8 byte outside the URL query character set (letters, digits and
// !$&'()*+,-./:;=?@_~).
std::string percentEncodeQuery(std::string_view utf8);

// Bytes as UTF-8; malformed sequences become U+FFFD.
std::u16string decodeUtf8(std::string_view bytes);
// Bytes as UTF-8, or nothing when they are not well-formed UTF-8.
std::optional<std::u16string> decodeUtf8Strict(std::string_view bytes);
// Bytes as UTF-16: a byte-order mark decides the byte order and is dropped; without one the order
// whose zero bytes look like Latin text wins (big-endian when undecided). An odd last byte is dropped.
std::u16string decodeUtf16(std::string_view bytes);

}  // namespace tovi::library
