/*
 * Wraps an immutable, shared attribute snapshot as a script object, with "get_values" as its one
 * function. Its plain form is a tagged value holding the item's path and the attributes encoded as
 * CBOR; it is built once and decoded back into a snapshot when an item is rebuilt from plain data.
 * The two predicate subjects resolve key paths: an item by exact attribute name, with date texts
 * turned into dates, and plain data by dotted map keys. predicateValueOf converts what they find
 * into operands.
 */
#include "library/metadata_item.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "interpreter/native_binding.h"
#include "library/metadata_attribute_names.h"
#include "platform/metadata_dates.h"
#include "values/text.h"

namespace tovi::library {

using values::PlainData;
using values::Value;

namespace {

// Attributes whose texts are dates.
constexpr std::string_view kDateAttributes[] = {
    "kMDItemFSCreationDate",      "kMDItemFSContentChangeDate", "kMDItemContentModificationDate",
    "kMDItemContentCreationDate", "kMDItemDateAdded",           "kMDItemLastUsedDate",
    "kMDItemAttributeChangeDate", "kMDItemDownloadedDate",      "kMDItemDueDate",
    "kMDItemRecordingDate",       "kMDItemTimestamp",
};

// Exact, case-sensitive search of the fixed list; a name not listed is not a date.
bool isDateAttribute(std::string_view name) {
  for (std::string_view date : kDateAttributes) {
    if (date == name) return true;
  }
  return false;
}

// Only texts of date attributes that parse become dates, as seconds. An unparseable date text, or
// a non-text value, falls back to the ordinary conversion, so it compares as text or a number
// rather than as a date.
PredicateValue attributeValue(const PlainData& value, bool date) {
  if (date && value.is_string()) {
    if (std::optional<std::int64_t> seconds =
            platform::parseMetadataDate(value.get_ref<const std::string&>())) {
      return PredicateValue::ofDate(static_cast<double>(*seconds));
    }
  }
  return predicateValueOf(value);
}

// NFC-composes the text so a decomposed path compares and prints like a composed one; on any ICU
// failure the text comes back unchanged.
std::string composed(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString result = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
  if (U_FAILURE(status)) return text;
  std::string out;
  result.toUTF8String(out);
  return out;
}

Value getValues(NativeCall& call) {
  values::Ref<PHPMetadataItem> self = call.ownerAs<PHPMetadataItem>();
  // Without an owner of this type, or for an item without attributes, the result is the null text
  // instead of a map.
  if (!self || !self->item()) return nullText();
  return call.makeIntoObjects(metadataValues(*self->item(), values::interpretationToJSON(call[0])));
}

constexpr NativeFunctionEntry kFunctions[] = {
    {u"get_values", &getValues},
};

}  // namespace

void PHPMetadataItem::init(values::PHPScriptFunction& context) {
  initNativeObject(*this, context);
  registerNativeFunctions(*this, kFunctions);
}

PlainData PHPMetadataItem::taggedPlainData() const {
  if (!item_) return PlainData();
  // The encoding runs at most once, even with several threads asking, and is then returned by
  // copy; an item without attributes returns empty plain data and caches nothing.
  std::call_once(encodeOnce_, [this] { encoded_ = metadataItemPlainData(*item_); });
  return encoded_;
}

Value makeMetadataItemObject(platform::MetadataSnapshot item,
                             interpreter::PHPInterpretation& interpretation) {
  values::Ref<PHPMetadataItem> object = values::make<PHPMetadataItem>(std::move(item));
  object->init(*interpretation.globalContext());
  return Value::object(std::move(object));
}

PlainData metadataItemPlainData(const platform::MetadataAttributes& attributes) {
  const std::vector<std::uint8_t> body = platform::MetadataAttributes::to_cbor(attributes);
  std::string path;
  // The path stays empty when the attribute is absent or not text.
  if (auto found = attributes.find("kMDItemPath"); found != attributes.end() && found->is_string()) {
    path = found->get<std::string>();
  }
  return values::makeTaggedPlain(kMetadataItemTag, path, body);
}

platform::MetadataSnapshot metadataSnapshotOf(const PlainData& tagged) {
  if (!values::isTaggedPlain(tagged, kMetadataItemTag)) return nullptr;
  const std::span<const std::uint8_t> body = values::taggedPlainBody(tagged);
  // With exceptions off, a malformed body decodes to a non-object value, which the next check
  // turns into a null snapshot.
  platform::MetadataAttributes attributes =
      platform::MetadataAttributes::from_cbor(body.begin(), body.end(), true, false);
  if (!attributes.is_object()) return nullptr;
  return std::make_shared<const platform::MetadataAttributes>(std::move(attributes));
}

Value makeMetadataItemFromPlain(const PlainData& tagged, interpreter::PHPInterpretation& interpretation) {
  platform::MetadataSnapshot item = metadataSnapshotOf(tagged);
  if (!item) return Value();
  return makeMetadataItemObject(std::move(item), interpretation);
}

PlainData metadataValues(const platform::MetadataAttributes& attributes, const PlainData& names) {
  PlainData result = PlainData::object();
  if (!names.is_array()) return result;
  // Non-text names, names outside the table, and attributes that are absent or null are skipped
  // rather than failing the call. "kMDItemDurationSeconds" and "DurationSeconds" reduce to the
  // same short name and key, so asking for both yields one entry.
  for (const PlainData& name : names) {
    if (!name.is_string()) continue;
    const std::u16string shortName =
        withoutAttributePrefix(values::utf8ToUtf16(name.get_ref<const std::string&>()));
    const std::optional<std::string_view> attribute = attributeForName(shortName);
    if (!attribute) continue;
    const std::string key(*attribute);
    auto found = attributes.find(key);
    if (found == attributes.end() || found->is_null()) continue;
    // Only the path is composed; every other value is copied as stored.
    if (key == "kMDItemPath" && found->is_string()) {
      result[key] = composed(found->get<std::string>());
    } else {
      result[key] = *found;
    }
  }
  return result;
}

PredicateValue MetadataItemSubject::valueForKeyPath(std::string_view keyPath) const {
  auto found = attributes_.find(std::string(keyPath));
  // A key the snapshot lacks reads as missing, not null, so it only equals NULL in an equality
  // test.
  if (found == attributes_.end()) return PredicateValue::missing();
  return attributeValue(*found, isDateAttribute(keyPath));
}

PredicateValue PlainDataSubject::valueForKeyPath(std::string_view keyPath) const {
  if (platform::MetadataSnapshot item = metadataSnapshotOf(data_)) {
    return MetadataItemSubject(*item).valueForKeyPath(keyPath);
  }
  // Walks one map level per dotted segment. For "a.b", it finds "a" in the data, then "b" inside
  // that. A segment that is absent, or a level that is not a map, makes the whole path missing.
  const PlainData* current = &data_;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = keyPath.find('.', start);
    const std::string key(
        keyPath.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (!current->is_object()) return PredicateValue::missing();
    auto found = current->find(key);
    if (found == current->end()) return PredicateValue::missing();
    current = &*found;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return predicateValueOf(*current);
}

PredicateValue PlainDataSubject::self() const {
  return predicateValueOf(data_);
}

PredicateValue predicateValueOf(const PlainData& data) {
  // Every number kind becomes a double, so integers above 2^53 lose precision. Booleans become 1
  // and 0, so they equal the TRUE and FALSE literals. Maps fall to the default case and match
  // nothing by order.
  switch (data.type()) {
    case PlainData::value_t::string:
      return PredicateValue::ofText(values::utf8ToUtf16(data.get_ref<const std::string&>()));
    case PlainData::value_t::boolean:
      return PredicateValue::ofNumber(data.get<bool>() ? 1 : 0);
    case PlainData::value_t::number_integer:
    case PlainData::value_t::number_unsigned:
    case PlainData::value_t::number_float:
      return PredicateValue::ofNumber(data.get<double>());
    case PlainData::value_t::null:
      return PredicateValue::null();
    case PlainData::value_t::array: {
      std::vector<PredicateValue> list;
      list.reserve(data.size());
      for (const PlainData& element : data) list.push_back(predicateValueOf(element));
      return PredicateValue::ofList(std::move(list));
    }
    case PlainData::value_t::discarded:
      return PredicateValue::missing();
    default:
      return PredicateValue::other();
  }
}

}  // namespace tovi::library
