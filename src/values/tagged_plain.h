#pragma once
// Native objects whose plain form is a tagged value rather than a container: binary data with a
// subtype (the tag), which no script value converts to, so the object survives a round trip through
// plain data (a list filtered by native code hands back the same kind of object). The binary holds a
// text form, which JSON text shows, and a body only the object's maker reads.
//
// An object opts in by deriving from `PlainTagged`; the interpretation's converter then gives its
// tagged value, and makeIntoObjects asks the interpretation (`InterpretationLink::makeTaggedObject`)
// to make an object of it again.

#include <cstdint>
#include <span>
#include <string_view>

#include "values/json_conversion.h"

namespace tovi::values {

class PlainTagged {
 public:
  virtual ~PlainTagged() = default;
  virtual PlainData taggedPlainData() const = 0;
};

PlainData makeTaggedPlain(std::uint8_t tag, std::string_view textForm, std::span<const std::uint8_t> body);
bool isTaggedPlain(const PlainData& data, std::uint8_t tag);
bool isTaggedPlain(const PlainData& data);
std::uint8_t taggedPlainTag(const PlainData& data);
// Both empty for data that is not a tagged value.
std::string_view taggedPlainText(const PlainData& data);
std::span<const std::uint8_t> taggedPlainBody(const PlainData& data);

}  // namespace tovi::values
