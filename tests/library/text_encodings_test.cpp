#include "library/text_encodings.h"

#include <gtest/gtest.h>

#include "values/text.h"

namespace tovi::library {
namespace {

TEST(Base64, EncodesTheStandardAlphabetWithPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"\xff\xfe\xfd", "//79"},
      {"Tovi — ok", "VG92aSDigJQgb2s="},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64Encode(bytes), text);
    EXPECT_EQ(base64Decode(text), bytes);
  }
}

TEST(Base64, DecodingSkipsCharactersOutsideTheAlphabet) {
  EXPECT_EQ(base64Decode("Zm9v\nYmFy\r\n"), "foobar");
  EXPECT_EQ(base64Decode(" Z m 9 v "), "foo");
  EXPECT_EQ(base64Decode("Zm9vYg"), "foob");  // padding may be missing
  EXPECT_EQ(base64Decode("Zm9vY"), "foo");    // a single trailing character is less than a byte
  EXPECT_EQ(base64Decode("Zg==Zg=="), "ff");  // padding ends each group
}

TEST(Base64, StrictDecodingRefusesAnythingButPaddedBase64) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9vYmFy", "foobar"},
      {"//79", "\xff\xfe\xfd"},
      {"Zm9vYg", std::nullopt},      // padding missing
      {"Zm9v\nYmFy", std::nullopt},  // a line break
      {"Zm 9v", std::nullopt},
      {"Zg==Zg==", std::nullopt},  // data after the padding
      {"Z===", std::nullopt},      // a single character is less than a byte
      {"=Zg=", std::nullopt},
      {"Zm9-", std::nullopt},  // the URL alphabet is not the standard one
      {"Zm9v\xc3\xa9", std::nullopt},
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(base64DecodeStrict(text), bytes) << text;
    EXPECT_EQ(base64DecodeStrict(values::utf8ToUtf16(text)), bytes) << text;  // as a script text
  }
  EXPECT_EQ(base64DecodeStrict(u"Zm9\u0176"), std::nullopt);  // a code unit whose low byte is 'v'
  EXPECT_EQ(base64EncodeText("Tovi — ok"), u"VG92aSDigJQgb2s=");
}

TEST(Utf8, StrictDecodingRefusesMalformedBytes) {
  EXPECT_EQ(decodeUtf8Strict("Grüße — ok"), u"Grüße — ok");
  EXPECT_EQ(decodeUtf8Strict(""), u"");
  EXPECT_EQ(decodeUtf8Strict(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
  for (const std::string bad : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    EXPECT_EQ(decodeUtf8Strict(bad), std::nullopt) << bad;
  }
}

TEST(PercentEncoding, KeepsTheQueryCharacterSet) {
  EXPECT_EQ(percentEncodeQuery("a-z_0.9~!$&'()*+,;=:@/?"), "a-z_0.9~!$&'()*+,;=:@/?");
  EXPECT_EQ(percentEncodeQuery("50% done #1 \"x\" <b>"), "50%25%20done%20%231%20%22x%22%20%3Cb%3E");
  EXPECT_EQ(percentEncodeQuery("é"), "%C3%A9");
}

TEST(Utf16, ByteOrderMarkOrGuess) {
  EXPECT_EQ(decodeUtf16(std::string("\xFF\xFE"
                                    "a\0b\0",
                                    6)),
            u"ab");
  EXPECT_EQ(decodeUtf16(std::string("\xFE\xFF\0a\0b", 6)), u"ab");
  EXPECT_EQ(decodeUtf16(std::string("a\0b\0", 4)), u"ab");  // no mark: zero bytes second, little-endian
  EXPECT_EQ(decodeUtf16(std::string("\0a\0b", 4)), u"ab");
  EXPECT_EQ(decodeUtf16(std::string("\xFF\xFE"
                                    "a\0b",
                                    5)),
            u"a");  // an odd last byte is dropped
  EXPECT_EQ(decodeUtf16(""), u"");
  EXPECT_EQ(decodeUtf8("ok \xff"), u"ok \uFFFD");
}

}  // namespace
}  // namespace tovi::library
