#pragma once
// A script value, 16 bytes, passed by value. Immediate kinds (nothing, undefined, the null marker,
// numbers, operator marks) carry no heap object; the others hold one counted reference.
//
// "Nothing" (no value at all) and undefined are different inside the engine: operands that evaluate to
// nothing are dropped from operand lists, while undefined is a value. Readers of the object model treat
// nothing as undefined.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "values/managed.h"
#include "values/text.h"

namespace tovi::values {

class PHPScriptObject;
class PHPScriptFunction;
class ValueList;
class PHPVariableReference;
class PHPReturnResult;
class PHPScriptVariable;
class ParameterEntry;
class Deferred;

enum class ValueKind : std::uint8_t {
  // Immediate kinds.
  Nothing,
  Undefined,
  Null,
  Number,
  Operator,  // operator mark of a value list (`PHPValuesOperator`): '+', '-', '*', '/', '%' or '.'
  // Kinds that hold a managed object.
  Text,
  Object,          // `PHPScriptObject` that is not a function (map or list object, native object)
  Function,        // `PHPScriptFunction`
  List,            // an engine list: value list, operand list, argument list (`ValueList`)
  Reference,       // `PHPVariableReference`
  ReturnResult,    // `PHPReturnResult`
  ScriptVariable,  // `PHPScriptVariable`
  ParameterEntry,  // {"identifier": name, "value": default} of a parameter with a default
  Deferred,        // a deferred evaluation that delivers through a continuation
  Opaque,          // any other engine object travelling as a value (controls, the empty native map)
};

class Value {
 public:
  Value() noexcept : kind_(ValueKind::Nothing) { payload_.heap = nullptr; }
  ~Value() { dropReference(); }
  Value(const Value& other) noexcept
      : payload_(other.payload_), kind_(other.kind_), flags_(other.flags_), textLength_(other.textLength_) {
    if (holdsReference()) payload_.heap->retain();
  }
  Value(Value&& other) noexcept
      : payload_(other.payload_), kind_(other.kind_), flags_(other.flags_), textLength_(other.textLength_) {
    other.kind_ = ValueKind::Nothing;
    other.flags_ = 0;
  }
  Value& operator=(const Value& other) noexcept {
    Value copy(other);
    swap(copy);
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    Value moved(std::move(other));
    swap(moved);
    return *this;
  }
  void swap(Value& other) noexcept {
    std::swap(payload_, other.payload_);
    std::swap(kind_, other.kind_);
    std::swap(flags_, other.flags_);
    std::swap(textLength_, other.textLength_);
  }

  // Construction.
  static Value nothing() noexcept { return Value(); }
  static Value undefined() noexcept { return immediate(ValueKind::Undefined); }
  static Value null() noexcept { return immediate(ValueKind::Null); }
  static Value number(double value) noexcept {
    Value v = immediate(ValueKind::Number);
    v.payload_.number = value;
    return v;
  }
  // A number held as an integer (comparison results, counts, remainders).
  static Value integer(std::int64_t value) noexcept {
    Value v = number(static_cast<double>(value));
    v.flags_ = kIntegerFlag;
    return v;
  }
  // A number created from true or false: it carries the boolean mark.
  static Value boolean(bool value) noexcept {
    Value v = number(value ? 1 : 0);
    v.flags_ = kBooleanFlag | kIntegerFlag;
    return v;
  }
  static Value operatorMark(char op) noexcept {
    Value v = immediate(ValueKind::Operator);
    v.payload_.op = op;
    return v;
  }
  static Value text(std::u16string chars);
  static Value text(std::u16string_view chars) { return text(std::u16string(chars)); }
  static Value text(const char16_t* chars) { return text(std::u16string(chars)); }
  // The buffer's code units written so far.
  static Value text(Ref<TextBuffer> buffer) noexcept {
    const std::size_t length = buffer ? buffer->size() : 0;
    Value v = fromManaged(ValueKind::Text, buffer.leak());
    v.textLength_ = static_cast<std::uint32_t>(length);
    return v;
  }
  static Value textFromUtf8(std::string_view utf8);
  static Value object(Ref<PHPScriptObject> object) noexcept;  // Object or Function kind by type
  static Value object(PHPScriptObject* object) noexcept;
  static Value list(Ref<ValueList> list) noexcept;
  static Value reference(Ref<PHPVariableReference> reference) noexcept;
  static Value returnResult(Ref<PHPReturnResult> result) noexcept;
  static Value scriptVariable(Ref<PHPScriptVariable> variable) noexcept;
  static Value parameterEntry(Ref<ParameterEntry> entry) noexcept;
  static Value deferred(Ref<Deferred> deferred) noexcept;
  static Value opaque(Ref<Managed> object) noexcept { return fromManaged(ValueKind::Opaque, object.leak()); }

  // Kind tests.
  ValueKind kind() const noexcept { return kind_; }
  bool isNothing() const noexcept { return kind_ == ValueKind::Nothing; }
  bool isUndefined() const noexcept { return kind_ == ValueKind::Undefined; }
  // Undefined, or no value at all: both read as undefined.
  bool isUndefinedOrNothing() const noexcept { return kind_ <= ValueKind::Undefined; }
  bool isNull() const noexcept { return kind_ == ValueKind::Null; }
  bool isNumber() const noexcept { return kind_ == ValueKind::Number; }
  bool isBoolean() const noexcept { return isNumber() && (flags_ & kBooleanFlag); }
  bool isInteger() const noexcept { return isNumber() && (flags_ & kIntegerFlag); }
  bool isOperator() const noexcept { return kind_ == ValueKind::Operator; }
  bool isText() const noexcept { return kind_ == ValueKind::Text; }
  // Any `PHPScriptObject`, functions included.
  bool isObject() const noexcept { return kind_ == ValueKind::Object || kind_ == ValueKind::Function; }
  bool isFunction() const noexcept { return kind_ == ValueKind::Function; }
  bool isList() const noexcept { return kind_ == ValueKind::List; }
  bool isReference() const noexcept { return kind_ == ValueKind::Reference; }
  bool isReturnResult() const noexcept { return kind_ == ValueKind::ReturnResult; }
  bool isScriptVariable() const noexcept { return kind_ == ValueKind::ScriptVariable; }
  bool isParameterEntry() const noexcept { return kind_ == ValueKind::ParameterEntry; }
  bool isDeferred() const noexcept { return kind_ == ValueKind::Deferred; }
  bool isOpaque() const noexcept { return kind_ == ValueKind::Opaque; }
  bool isTextEqualTo(std::u16string_view chars) const noexcept { return isText() && textView() == chars; }

  // Access; each requires the matching kind.
  double numberValue() const noexcept { return payload_.number; }
  char operatorValue() const noexcept { return payload_.op; }
  std::u16string_view textView() const noexcept { return {asText()->data(), textLength_}; }
  TextBuffer* asText() const noexcept { return static_cast<TextBuffer*>(payload_.heap); }
  // A buffer holding exactly this text and never growing, to be kept apart from the value (names).
  Ref<TextBuffer> exactTextBuffer() const;
  // This text followed by suffix; appends in place when this value ends its buffer (text.h).
  Value textAppending(std::u16string_view suffix) const;
  std::string toUtf8() const { return utf16ToUtf8(textView()); }
  PHPScriptObject* asObject() const noexcept;
  PHPScriptFunction* asFunction() const noexcept;
  ValueList* asList() const noexcept;
  PHPVariableReference* asReference() const noexcept;
  PHPReturnResult* asReturnResult() const noexcept;
  PHPScriptVariable* asScriptVariable() const noexcept;
  ParameterEntry* asParameterEntry() const noexcept;
  Deferred* asDeferred() const noexcept;
  Managed* asManaged() const noexcept { return holdsReference() ? payload_.heap : nullptr; }

  // Counted references to the held object.
  Ref<PHPScriptObject> objectRef() const noexcept;
  Ref<PHPScriptFunction> functionRef() const noexcept;
  Ref<ValueList> listRef() const noexcept;

  // The same number without the boolean mark.
  Value withoutBooleanMark() const noexcept {
    Value v = *this;
    v.flags_ &= static_cast<std::uint8_t>(~kBooleanFlag);
    return v;
  }

  bool holdsReference() const noexcept { return kind_ >= ValueKind::Text; }

 private:
  static constexpr std::uint8_t kIntegerFlag = 1;
  static constexpr std::uint8_t kBooleanFlag = 2;

  static Value immediate(ValueKind kind) noexcept {
    Value v;
    v.kind_ = kind;
    return v;
  }
  // Takes over one counted reference.
  static Value fromManaged(ValueKind kind, Managed* object) noexcept {
    if (!object) return Value();
    Value v;
    v.kind_ = kind;
    v.payload_.heap = object;
    return v;
  }
  void dropReference() noexcept {
    if (holdsReference()) payload_.heap->release();
  }

  union Payload {
    double number;
    char op;
    Managed* heap;
  } payload_;
  ValueKind kind_;
  std::uint8_t flags_ = 0;
  std::uint32_t textLength_ = 0;  // a text's length in code units; its buffer may hold more
};

static_assert(sizeof(Value) == 16);

// Identity of values as the containers compare them (removal by value, key order, member keys):
// texts by their code units, numbers by numeric value (a boolean equals 1 or 0), the null marker
// and undefined each equal themselves, everything else by identity.
bool sameValue(const Value& a, const Value& b) noexcept;

// Hash consistent with sameValue for texts and numbers (the two kinds of member keys).
std::uint64_t keyHash(const Value& key) noexcept;

}  // namespace tovi::values
