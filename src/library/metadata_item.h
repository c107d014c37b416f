#pragma once
// `PHPMetadataItem`: one item the file search found, as scripts see it. It holds a snapshot of the
// item's attributes and one function, "get_values". Its plain form (the interpretation's converter)
// is a tagged value that makes an item again, so lists of items pass through native filters; in JSON
// text an item is its path.

#include <mutex>

#include "interpreter/interpretation.h"
#include "library/predicate.h"
#include "platform/metadata_index.h"
#include "values/script_function.h"
#include "values/tagged_plain.h"

namespace tovi::library {

// The tag of an item's plain form.
inline constexpr std::uint8_t kMetadataItemTag = 0x4D;

class PHPMetadataItem final : public values::PHPScriptObject, public values::PlainTagged {
 public:
  explicit PHPMetadataItem(platform::MetadataSnapshot item) : item_(std::move(item)) {}

  void init(values::PHPScriptFunction& context);
  const platform::MetadataSnapshot& item() const noexcept { return item_; }
  values::PlainData taggedPlainData() const override;

 private:
  const platform::MetadataSnapshot item_;  // immutable; null for an item without attributes
  mutable std::once_flag encodeOnce_;
  mutable values::PlainData encoded_;
};

// A new item object of the interpretation (initialised with its global context).
values::Value makeMetadataItemObject(platform::MetadataSnapshot item,
                                     interpreter::PHPInterpretation& interpretation);
// The plain form of an item, and the snapshot back from it (null when it is not an item's).
values::PlainData metadataItemPlainData(const platform::MetadataAttributes& attributes);
platform::MetadataSnapshot metadataSnapshotOf(const values::PlainData& tagged);
// The maker the interpretation calls for the item tag.
values::Value makeMetadataItemFromPlain(const values::PlainData& tagged,
                                        interpreter::PHPInterpretation& interpretation);

// "get_values" on a snapshot: the selected attributes keyed by attribute name, in request order.
values::PlainData metadataValues(const platform::MetadataAttributes& attributes,
                                 const values::PlainData& names);

// Predicate subjects: an item (attribute names as key paths, dates as dates) and plain data (dotted
// keys of maps; an item's plain form reads as that item).
class MetadataItemSubject final : public PredicateSubject {
 public:
  explicit MetadataItemSubject(const platform::MetadataAttributes& attributes) : attributes_(attributes) {}
  PredicateValue valueForKeyPath(std::string_view keyPath) const override;
  PredicateValue self() const override { return PredicateValue::other(); }

 private:
  const platform::MetadataAttributes& attributes_;
};

class PlainDataSubject final : public PredicateSubject {
 public:
  explicit PlainDataSubject(const values::PlainData& data) : data_(data) {}
  PredicateValue valueForKeyPath(std::string_view keyPath) const override;
  PredicateValue self() const override;

 private:
  const values::PlainData& data_;
};

// Plain data as a predicate operand: texts, numbers (booleans as 1 and 0), null, lists; maps and
// other values are of a kind of their own.
PredicateValue predicateValueOf(const values::PlainData& data);

}  // namespace tovi::library
