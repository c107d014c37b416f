// Malformed UTF-8 gives the same text whichever way it enters: decoded directly, as ICU decodes it,
// inside a script file, as bytes decoded at run time ("from_base"), as file parts, and as plain data
// made into script values; "log" writes it back as UTF-8. JSON text and "read_text" refuse it whole.
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/headless_host.h"
#include "library/text_encodings.h"
#include "script_run.h"
#include "text/utf.h"
#include "values/json_conversion.h"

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

TEST(MalformedText, PlainDataAndJsonFollowTheSamePolicy) {
  for (const MalformedCase& entry : malformedCases()) {
    const values::Value made = values::makeIntoObjects(values::PlainData(entry.bytes));
    ASSERT_TRUE(made.isText()) << entry.what;
    EXPECT_EQ(made.textView(), entry.text) << entry.what;
    const values::Value inList = values::makeIntoObjects(values::PlainData::array({entry.bytes}));
    EXPECT_EQ(values::interpretationToJSONString(inList), "[\"" + text::utf16ToUtf8(entry.text) + "\"]")
        << entry.what;
    // JSON text (page and WebSocket messages) must be UTF-8: a malformed message is refused, not repaired.
    const bool wellFormed = text::utf8ToUtf16(entry.bytes).find(u'\uFFFD') == std::u16string::npos;
    const values::PlainData parsed = values::PlainData::parse("\"" + entry.bytes + "\"", nullptr, false);
    EXPECT_EQ(parsed.is_discarded(), !wellFormed) << entry.what;
  }
  EXPECT_EQ(values::interpretationToJSONString(values::Value::text(u"a\xD800")), "\"a\xEF\xBF\xBD\"");
}

// Files: "get_file_part" hands the bytes over unchanged, so "from_base" decodes them by the one policy;
// "read_text" gives 0 for a resource that is not UTF-8.
TEST(MalformedText, FilePartsDecodeAsRunTimeBytesAndReadTextRefuses) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "tovi-malformed-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::string source = "$dir = '" + dir.string() + "';\n";
  std::vector<std::string> expected;
  int index = 0;
  for (const MalformedCase& entry : malformedCases()) {
    const std::string name = "case" + std::to_string(index++);
    std::ofstream(dir / (name + ".txt"), std::ios::binary) << entry.bytes;
    source += "$t = $object->from_base($files->get_file_part($dir . '/" + name + ".txt', 0));\n" +
              "$object->log($object->strings->strlen($t));\n$object->log($t);\n" +
              "$object->log($files->read_text('" + name + "'));\n";
    expected.push_back(std::to_string(entry.text.size()));
    expected.push_back(text::utf16ToUtf8(entry.text));
    const bool wellFormed = entry.text.find(u'\uFFFD') == std::u16string::npos;
    expected.push_back(wellFormed ? text::utf16ToUtf8(entry.text) : "0");
  }
  HeadlessHostOptions options;
  options.resourceFolder = dir.string();
  const ScriptRun run = runScript("malformed_files", source, HeadlessHost::services(options));
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(run.lines, expected);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace tovi::library::testing
