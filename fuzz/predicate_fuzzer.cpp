// Fuzz target for the predicate language: the input's first byte picks the arguments, the rest is the
// format. Parsing must never crash, and a predicate that parses must evaluate against an item with
// texts, numbers, dates, lists and missing values.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/predicate.h"
#include "values/text.h"

namespace {

using tovi::library::PredicateSubject;
using tovi::library::PredicateValue;

class FuzzSubject final : public PredicateSubject {
 public:
  PredicateValue valueForKeyPath(std::string_view keyPath) const override {
    if (keyPath == "name") return PredicateValue::ofText(u"Caf\u00e9 Noir.mp4");
    if (keyPath == "size") return PredicateValue::ofNumber(1920);
    if (keyPath == "date") return PredicateValue::ofDate(1.7e9);
    if (keyPath == "codecs") {
      return PredicateValue::ofList({PredicateValue::ofText(u"H.264"), PredicateValue::ofText(u"AAC")});
    }
    if (keyPath == "none") return PredicateValue::null();
    return PredicateValue::missing();
  }
  PredicateValue self() const override { return PredicateValue::other(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  std::vector<PredicateValue> arguments;
  for (unsigned i = 0; i < (pick & 3u); ++i) {
    switch ((pick >> (2 + 2 * i)) & 3u) {
      case 0:
        arguments.push_back(PredicateValue::ofText(u"name"));
        break;
      case 1:
        arguments.push_back(PredicateValue::ofNumber(i));
        break;
      case 2:
        arguments.push_back(PredicateValue::ofDate(1.6e9));
        break;
      default:
        arguments.push_back(
            PredicateValue::ofList({PredicateValue::ofDate(1.6e9), PredicateValue::ofDate(1.8e9)}));
    }
  }
  const std::string_view format(reinterpret_cast<const char*>(data + 1), size - 1);
  tovi::Result<tovi::library::Predicate> predicate =
      tovi::library::Predicate::parse(tovi::values::utf8ToUtf16(format), std::move(arguments));
  if (predicate) predicate->evaluate(FuzzSubject());
  return 0;
}
