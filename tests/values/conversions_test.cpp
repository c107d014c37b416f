// Number and text conversion, truth values, type names.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "value_test_support.h"
#include "values/operators.h"
#include "values/resolution.h"
#include "values/script_object.h"

namespace tovi::values {
namespace {

using testing::num;
using testing::txt;

// Each row checks the text written for one double: plain decimals without trailing zeros up to
// 1e20 and down to 1e-7, and an exponent with a sign and at least two digits beyond that, so 1e21
// gives "1e+21" and 1.5e-8 gives "1.5e-08".
TEST(NumberText, WritesPlainDecimalsWithoutTrailingZeros) {
  const struct {
    double number;
    const char16_t* text;
  } cases[] = {
      {3, u"3"},
      {2.5, u"2.5"},
      {-2.5, u"-2.5"},
      {0, u"0"},
      {100, u"100"},
      {1e20, u"100000000000000000000"},
      {1e21, u"1e+21"},
      {0.1, u"0.1"},
      {1e-7, u"0.0000001"},
      {1.5e-8, u"1.5e-08"},
      {123456.789, u"123456.789"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberToText(c.number), c.text) << c.number;
  // A boolean is written through its number, so true reads as "1" and false as "0", never as
  // words.
  EXPECT_EQ(textOf(Value::boolean(true)), u"1");
  EXPECT_EQ(textOf(Value::boolean(false)), u"0");
  // Non-finite numbers get upper-case names, with a sign only for negative infinity.
  EXPECT_EQ(numberToText(std::numeric_limits<double>::infinity()), u"INF");
  EXPECT_EQ(numberToText(-std::numeric_limits<double>::infinity()), u"-INF");
  EXPECT_EQ(numberToText(std::nan("")), u"NAN");
}

// Each sample's text must read back through leadingDouble to the identical bit pattern, so the
// sign of -0.0 and the smallest subnormal must both survive.
TEST(NumberText, EveryTextReadsBackAsTheSameDouble) {
  // A fixed seed gives the same 20000 bit patterns on every run, so a failing sample can be
  // reproduced.
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::uint64_t> bits;
  std::vector<double> samples = {0.1 + 0.2, 1.0 / 3,           5e-324, 1.7976931348623157e308,
                                 -0.0,      9007199254740993.0};
  for (int i = 0; i < 20000; ++i) {
    // Reinterpreting random 64-bit patterns reaches every exponent range; infinities and NaNs are
    // skipped because they are written as names, which the previous test checks.
    const double sample = std::bit_cast<double>(bits(random));
    if (std::isfinite(sample)) samples.push_back(sample);
  }
  for (double sample : samples) {
    const double back = leadingDouble(numberToText(sample));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(sample)) << sample;
  }
}

// Only the leading number after whitespace is read: "1e" with no exponent digits stops at 1,
// "0x1A" stops at its "0", "- 1" gives 0 because the sign must touch its digits, and "1e999"
// overflows to HUGE_VAL.
TEST(NumberConversion, ReadsTheLeadingNumberOfTexts) {
  const struct {
    const char16_t* text;
    double number;
  } cases[] = {
      {u"12", 12},
      {u"  12abc", 12},
      {u"\t-3.5e-2x", -0.035},
      {u".5", 0.5},
      {u"1e3", 1000},
      {u"1e", 1},
      {u"abc", 0},
      {u"", 0},
      {u"e5", 0},
      {u"+7", 7},
      {u"0x1A", 0},
      {u"- 1", 0},
      {u"1.2.3", 1.2},
      {u"1e999", HUGE_VAL},
  };
  for (const auto& c : cases) {
    const Value converted = makeIntoNumber(txt(c.text));
    // Even text with no number gives a number (0), and none of these rows gets the boolean mark.
    EXPECT_TRUE(converted.isNumber());
    EXPECT_FALSE(converted.isBoolean()) << utf16ToUtf8(c.text);
    EXPECT_EQ(converted.numberValue(), c.number) << utf16ToUtf8(c.text);
  }
}

TEST(NumberConversion, MarksBooleansAndZeroesEverythingElse) {
  // Only the exact texts "true" and "false" become 1 and 0 with the boolean mark.
  EXPECT_TRUE(makeIntoNumber(txt(u"true")).isBoolean());
  EXPECT_EQ(makeIntoNumber(txt(u"true")).numberValue(), 1);
  EXPECT_TRUE(makeIntoNumber(txt(u"false")).isBoolean());
  EXPECT_EQ(makeIntoNumber(txt(u"false")).numberValue(), 0);
  EXPECT_FALSE(makeIntoNumber(txt(u"TRUE")).isBoolean());  // only the exact texts
  // Undefined converts like false: a marked 0.
  const Value fromUndefined = makeIntoNumber(Value::undefined());
  EXPECT_TRUE(fromUndefined.isBoolean());
  EXPECT_EQ(fromUndefined.numberValue(), 0);
  // Nothing, null, a map and a list all give an unmarked 0; a list is not read through its first
  // item here.
  for (const Value& other :
       {Value(), Value::null(), Value::object(newScriptObject()), testing::list({num(5)})}) {
    const Value converted = makeIntoNumber(other);
    EXPECT_EQ(converted.numberValue(), 0);
    EXPECT_FALSE(converted.isBoolean());
  }
}

// Numbers are written with numberToText and texts pass unchanged; every other kind gives empty
// text, and makeIntoString still returns a text value for it.
TEST(TextConversion, GivesTheEmptyTextForNonScalars) {
  EXPECT_EQ(textOf(num(2.5)), u"2.5");
  EXPECT_EQ(textOf(txt(u"abc")), u"abc");
  for (const Value& other : {Value(), Value::undefined(), Value::null(), Value::object(newScriptObject())}) {
    EXPECT_TRUE(makeIntoString(other).isText());
    EXPECT_EQ(textOf(other), u"");
  }
}

// Truth follows the number conversion being nonzero: "abc", "0" and "" read as 0 and are false,
// "true" reads as 1, and an object converts to 0 and so is false.
TEST(TruthValue, FollowsTheNumberConversion) {
  const struct {
    Value value;
    bool truth;
  } cases[] = {
      {txt(u"abc"), false},
      {txt(u"0"), false},
      {txt(u""), false},
      {Value::undefined(), false},
      {Value::null(), false},
      {Value::object(newScriptObject()), false},
      {txt(u"1"), true},
      {txt(u"2.5"), true},
      {txt(u"true"), true},
      {num(-1), true},
      {Value::boolean(false), false},
  };
  for (const auto& c : cases) EXPECT_EQ(truthValue(c.value), c.truth) << testing::describe(c.value);
}

// Texts report "number" like numbers, a plain map reports "array" while a list object reports
// "object", and both Value() and undefined report "undefined".
TEST(TypeNames, NameEveryKind) {
  auto list = newListObject({num(1)});
  auto function = make<PHPScriptFunction>();
  const struct {
    Value value;
    const char16_t* name;
  } cases[] = {
      {txt(u"abc"), u"number"},
      {num(3), u"number"},
      {Value::boolean(true), u"boolean"},
      {Value::object(newScriptObject()), u"array"},
      {Value::object(list), u"object"},
      {Value::null(), u"NULL"},
      {Value::object(function), u"function"},
      {Value::undefined(), u"undefined"},
      {Value(), u"undefined"},
      {testing::list({Value::boolean(false), num(1)}), u"boolean"},  // a list names its first item
  };
  for (const auto& c : cases) EXPECT_EQ(getTypeOf(c.value).textView(), c.name) << testing::describe(c.value);
}

// Any object, a function included, is named "[object Object]"; null gives nothing rather than
// empty text.
TEST(ToString, NamesObjectsAndLeavesOthersWithoutText) {
  EXPECT_EQ(toString(num(3)).textView(), u"3");
  EXPECT_EQ(toString(Value::object(newScriptObject())).textView(), u"[object Object]");
  EXPECT_EQ(toString(Value::object(make<PHPScriptFunction>())).textView(), u"[object Object]");
  EXPECT_TRUE(toString(Value::null()).isNothing());
}

TEST(Utf8, RoundTripsAndReplacesBrokenSequences) {
  const std::string text = "caf\xC3\xA9 \xF0\x9F\x8E\xAC";
  // Three ASCII bytes, one two-byte sequence, a space and one four-byte sequence decode to 3 + 1 +
  // 1 + 2 = 7 UTF-16 units.
  const std::u16string wide = utf8ToUtf16(text);
  EXPECT_EQ(wide.size(), 7u);  // the clapper board is a surrogate pair
  EXPECT_EQ(utf16ToUtf8(wide), text);
  // 0xFF cannot start a UTF-8 sequence, so it becomes one U+FFFD and decoding resumes at "b".
  EXPECT_EQ(utf8ToUtf16("a\xFF"
                        "b"),
            u"a\uFFFDb");
  // A lone high surrogate has no partner, so encoding writes U+FFFD as its three UTF-8 bytes.
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tovi::values
