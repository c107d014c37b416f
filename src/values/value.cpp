/*
 * Builds and inspects Values: text creation and appending over shared TextBuffers, wrapping
 * managed objects under a kind, kind-checked downcasts, and the identity and hash that containers
 * use for keys. Each factory taking a Ref hands its count over through leak, so the Value owns one
 * reference, and a null Ref gives nothing. The as accessors return raw pointers and change no
 * count, while the Ref accessors return counted references. sameValue and keyHash must agree on
 * texts and numbers, since equal keys must hash alike.
 */
#include "values/value.h"

#include <bit>
#include <cstring>

#include "values/deferred.h"
#include "values/script_function.h"
#include "values/transient_values.h"
#include "values/value_list.h"
#include "values/variable_reference.h"

namespace tovi::values {

Value Value::text(std::u16string chars) {
  return text(make<TextBuffer>(std::move(chars)));
}

Ref<TextBuffer> Value::exactTextBuffer() const {
  TextBuffer* buffer = asText();
  // A buffer may be shared and longer than this text, so it is reused only when it cannot grow and
  // its size is exactly this length; 3 units over a growable buffer of 10 give a fresh 3-unit
  // copy.
  if (!buffer->growable() && buffer->size() == textLength_) return Ref<TextBuffer>(buffer);
  return make<TextBuffer>(std::u16string(textView()));
}

Value Value::textAppending(std::u16string_view suffix) const {
  TextBuffer* buffer = asText();
  if (buffer->appendInPlace(textLength_, suffix)) {
    // The copy shares the buffer and only its length moves on; this value keeps reading its old
    // text.
    Value appended = *this;
    appended.textLength_ = static_cast<std::uint32_t>(textLength_ + suffix.size());
    return appended;
  }
  // Short joins stay exact; longer ones get room, since they are likely to grow again.
  constexpr std::size_t kRoomFrom = 32;
  // For example, 5 units in a fixed buffer plus 4 give an exact 9-unit text, while 30 plus 5
  // reaches 35 and takes the joined path, as does any growable buffer whose in-place append
  // failed.
  if (!buffer->growable() && textLength_ + suffix.size() < kRoomFrom) {
    std::u16string joined;
    joined.reserve(textLength_ + suffix.size());
    joined.append(textView()).append(suffix);
    return text(std::move(joined));
  }
  return text(TextBuffer::joined(textView(), suffix));
}

Value Value::textFromUtf8(std::string_view utf8) {
  return text(utf8ToUtf16(utf8));
}

Value Value::object(Ref<PHPScriptObject> object) noexcept {
  if (!object) return Value();
  // Functions always get Function kind, which isObject still accepts.
  const ValueKind kind = object->isFunction() ? ValueKind::Function : ValueKind::Object;
  return fromManaged(kind, object.leak());
}

Value Value::object(PHPScriptObject* object) noexcept {
  return Value::object(Ref<PHPScriptObject>(object));
}

Value Value::list(Ref<ValueList> list) noexcept {
  return fromManaged(ValueKind::List, list.leak());
}

Value Value::reference(Ref<PHPVariableReference> reference) noexcept {
  return fromManaged(ValueKind::Reference, reference.leak());
}

Value Value::returnResult(Ref<PHPReturnResult> result) noexcept {
  return fromManaged(ValueKind::ReturnResult, result.leak());
}

Value Value::scriptVariable(Ref<PHPScriptVariable> variable) noexcept {
  return fromManaged(ValueKind::ScriptVariable, variable.leak());
}

Value Value::parameterEntry(Ref<ParameterEntry> entry) noexcept {
  return fromManaged(ValueKind::ParameterEntry, entry.leak());
}

Value Value::deferred(Ref<Deferred> deferred) noexcept {
  return fromManaged(ValueKind::Deferred, deferred.leak());
}

PHPScriptObject* Value::asObject() const noexcept {
  return isObject() ? static_cast<PHPScriptObject*>(payload_.heap) : nullptr;
}
PHPScriptFunction* Value::asFunction() const noexcept {
  return isFunction() ? static_cast<PHPScriptFunction*>(payload_.heap) : nullptr;
}
ValueList* Value::asList() const noexcept {
  return isList() ? static_cast<ValueList*>(payload_.heap) : nullptr;
}
PHPVariableReference* Value::asReference() const noexcept {
  return isReference() ? static_cast<PHPVariableReference*>(payload_.heap) : nullptr;
}
PHPReturnResult* Value::asReturnResult() const noexcept {
  return isReturnResult() ? static_cast<PHPReturnResult*>(payload_.heap) : nullptr;
}
PHPScriptVariable* Value::asScriptVariable() const noexcept {
  return isScriptVariable() ? static_cast<PHPScriptVariable*>(payload_.heap) : nullptr;
}
ParameterEntry* Value::asParameterEntry() const noexcept {
  return isParameterEntry() ? static_cast<ParameterEntry*>(payload_.heap) : nullptr;
}
Deferred* Value::asDeferred() const noexcept {
  return isDeferred() ? static_cast<Deferred*>(payload_.heap) : nullptr;
}

Ref<PHPScriptObject> Value::objectRef() const noexcept {
  return Ref<PHPScriptObject>(asObject());
}
Ref<PHPScriptFunction> Value::functionRef() const noexcept {
  return Ref<PHPScriptFunction>(asFunction());
}
Ref<ValueList> Value::listRef() const noexcept {
  return Ref<ValueList>(asList());
}

bool sameValue(const Value& a, const Value& b) noexcept {
  // Numbers compare with ==, so boolean true equals integer 1 and -0 equals 0, and a number never
  // equals a value of another kind.
  if (a.isNumber() || b.isNumber()) return a.isNumber() && b.isNumber() && a.numberValue() == b.numberValue();
  if (a.kind() != b.kind()) {
    // Objects and functions are one kind for identity.
    return a.isObject() && b.isObject() && a.asManaged() == b.asManaged();
  }
  switch (a.kind()) {
    case ValueKind::Nothing:
    case ValueKind::Undefined:
    case ValueKind::Null:
      return true;
    case ValueKind::Operator:
      return a.operatorValue() == b.operatorValue();
    case ValueKind::Text:
      // Each side reads only its own length, so two values over one buffer at lengths 3 and 5
      // differ.
      return a.textView() == b.textView();
    default:
      return a.asManaged() == b.asManaged();
  }
}

std::uint64_t keyHash(const Value& key) noexcept {
  switch (key.kind()) {
    case ValueKind::Text:
      return key.asText()->hash(key.textView().size());
    case ValueKind::Number: {
      double number = key.numberValue();
      // sameValue treats -0 and 0 as equal, so both must hash alike; after this both have bits 0,
      // which the shifts and multiply keep at 0.
      if (number == 0) number = 0;  // -0 and 0 are one key
      std::uint64_t bits = std::bit_cast<std::uint64_t>(number);
      bits ^= bits >> 33;
      bits *= 0xff51afd7ed558ccdull;
      bits ^= bits >> 33;
      return bits;
    }
    default: {
      // Immediates other than numbers hold no pointer, so only the kind counts: a Null key hashes
      // to 2 times the constant.
      auto bits = reinterpret_cast<std::uintptr_t>(key.asManaged()) + static_cast<std::uint64_t>(key.kind());
      return static_cast<std::uint64_t>(bits) * 0x9E3779B97F4A7C15ull;
    }
  }
}

void ValueList::enumerateReferences(const ReferenceVisitor& visitor) const {
  for (const Value& item : items) {
    // Items without a managed object are skipped; an object held twice in the list is visited
    // twice.
    if (const Managed* managed = item.asManaged()) visitor(*managed);
  }
}

}  // namespace tovi::values
