// Malformed UTF-8 gives the same text whichever way it enters: decoded directly, as ICU decodes it,
// inside a script file, and as bytes decoded at run time ("from_base"); "log" writes it back as UTF-8.
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

#include "library/text_encodings.h"
#include "script_run.h"
#include "text/utf.h"

namespace tovi::library::testing {
namespace {

struct MalformedCase {
  const char* what;
  std::string bytes;
  std::u16string text;  // one U+FFFD per maximal subpart
};

const std::vector<MalformedCase>& malformedCases() {
  static const std::vector<MalformedCase> cases = {
      {"lone continuation byte",
       "a\x80"
       "b",
       u"a\uFFFDb"},
      {"overlong two-byte form", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"truncated three-byte sequence",
       "\xE2\x82"
       "x",
       u"\uFFFDx"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"truncated four-byte sequence", "\xF0\x9F\x98!", u"\uFFFD!"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"byte that starts nothing",
       "\xFF"
       "z",
       u"\uFFFDz"},
      {"truncated at the end", "ok\xE2", u"ok\uFFFD"},
      {"well-formed pair and euro sign", "\xF0\x9F\x98\x80\xE2\x82\xAC", u"\U0001F600\u20AC"},
  };
  return cases;
}

// Each case's length in code units and its text as "log" writes it.
std::vector<std::string> expectedLog() {
  std::vector<std::string> lines;
  for (const MalformedCase& entry : malformedCases()) {
    lines.push_back(std::to_string(entry.text.size()));
    lines.push_back(text::utf16ToUtf8(entry.text));
  }
  return lines;
}

TEST(MalformedText, DecodesOnePolicyAsIcuDoes) {
  for (const MalformedCase& entry : malformedCases()) {
    EXPECT_EQ(text::utf8ToUtf16(entry.bytes), entry.text) << entry.what;
    const icu::UnicodeString icu = icu::UnicodeString::fromUTF8(entry.bytes);
    EXPECT_EQ(std::u16string(icu.getBuffer(), static_cast<std::size_t>(icu.length())), entry.text)
        << entry.what;
  }
  // On the way out an unpaired surrogate, which UTF-8 cannot hold, becomes U+FFFD.
  EXPECT_EQ(text::utf16ToUtf8(u"a\xD800"
                              u"b\xDC00"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

TEST(MalformedText, ScriptFilesAndRunTimeBytesGiveTheSameTexts) {
  std::string inFile;
  std::string atRunTime;
  for (const MalformedCase& entry : malformedCases()) {
    inFile += "$object->log($object->strings->strlen('" + entry.bytes + "'));\n$object->log('" + entry.bytes +
              "');\n";
    atRunTime += "$t = $object->from_base('" + base64Encode(entry.bytes) +
                 "');\n$object->log($object->strings->strlen($t));\n$object->log($t);\n";
  }
  const ScriptRun file = runScript("malformed_in_file", inFile);
  EXPECT_EQ(file.outcome.status, interpreter::RunStatus::completed) << file.outcome.message;
  EXPECT_EQ(file.lines, expectedLog());
  const ScriptRun runTime = runScript("malformed_at_run_time", atRunTime);
  EXPECT_EQ(runTime.outcome.status, interpreter::RunStatus::completed) << runTime.outcome.message;
  EXPECT_EQ(runTime.lines, expectedLog());
}

}  // namespace
}  // namespace tovi::library::testing
