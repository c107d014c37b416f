// Fuzz target for JSON input: any bytes that read as JSON become script values through makeIntoObjects
// and go back through both converters. Nothing may crash, and the round trip must settle: values made
// from what the converter wrote convert to the same JSON again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "values/json_conversion.h"

using tovi::values::PlainData;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PlainData parsed = PlainData::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return 0;
  const tovi::values::Value value = tovi::values::makeIntoObjects(parsed);
  const std::string once = tovi::values::ToJSON().toJSONString(value);
  (void)tovi::values::interpretationToJSONString(value);
  (void)tovi::values::writeCompactJson(parsed);

  const PlainData reread = PlainData::parse(once, nullptr, /*allow_exceptions=*/false);
  if (reread.is_discarded()) std::abort();  // the converter wrote text that is not JSON
  const std::string twice = tovi::values::ToJSON().toJSONString(tovi::values::makeIntoObjects(reread));
  if (twice != once) std::abort();
  return 0;
}
