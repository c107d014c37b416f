/*
 * Packs a tag, a text form and a body into one binary value of plain data, with the tag as its
 * subtype, and reads them back. makeTaggedPlain writes the text length as four little-endian
 * bytes, then the text, then the body. The readers check for a subtype first and then split the
 * bytes at that length, so text and body come back empty for anything that is not subtyped binary.
 */
#include "values/tagged_plain.h"

namespace tovi::values {

namespace {

// Layout of the bytes: the text form's length (4 bytes, little endian), the text form, the body.
constexpr std::size_t kLengthBytes = 4;

// A length field that is cut short, or that claims more text than the bytes hold, reads as 0, so
// neither the text nor the body reaches past the end.
std::size_t textLength(const PlainData::binary_t& bytes) {
  if (bytes.size() < kLengthBytes) return 0;
  std::size_t length = 0;
  for (std::size_t i = 0; i < kLengthBytes; ++i) length |= std::size_t{bytes[i]} << (8 * i);
  return length <= bytes.size() - kLengthBytes ? length : 0;
}

}  // namespace

PlainData makeTaggedPlain(std::uint8_t tag, std::string_view textForm, std::span<const std::uint8_t> body) {
  PlainData::binary_t::container_type bytes;
  bytes.reserve(kLengthBytes + textForm.size() + body.size());
  for (std::size_t i = 0; i < kLengthBytes; ++i)
    bytes.push_back(static_cast<std::uint8_t>(textForm.size() >> (8 * i)));
  bytes.insert(bytes.end(), textForm.begin(), textForm.end());
  bytes.insert(bytes.end(), body.begin(), body.end());
  return PlainData::binary(std::move(bytes), tag);
}

bool isTaggedPlain(const PlainData& data) {
  return data.is_binary() && data.get_binary().has_subtype();
}

bool isTaggedPlain(const PlainData& data, std::uint8_t tag) {
  return isTaggedPlain(data) && data.get_binary().subtype() == tag;
}

std::uint8_t taggedPlainTag(const PlainData& data) {
  return isTaggedPlain(data) ? static_cast<std::uint8_t>(data.get_binary().subtype()) : 0;
}

std::string_view taggedPlainText(const PlainData& data) {
  if (!isTaggedPlain(data)) return {};
  const PlainData::binary_t& bytes = data.get_binary();
  return std::string_view(reinterpret_cast<const char*>(bytes.data()) + kLengthBytes, textLength(bytes));
}

std::span<const std::uint8_t> taggedPlainBody(const PlainData& data) {
  if (!isTaggedPlain(data)) return {};
  const PlainData::binary_t& bytes = data.get_binary();
  // Example: text "ab" and body {7} are stored as 02 00 00 00 'a' 'b' 07, so start is 6 and the
  // body is one byte.
  const std::size_t start = kLengthBytes + textLength(bytes);
  if (start > bytes.size()) return {};
  return std::span<const std::uint8_t>(bytes.data() + start, bytes.size() - start);
}

}  // namespace tovi::values
