// The predicate language: one table of (format, arguments, subject) → match over every operator,
// modifier, quantifier and operand form, and a table of malformed formats that must fail with a
// position instead of matching or crashing.
#include "library/predicate.h"

#include <gtest/gtest.h>

#include "library/metadata_item.h"
#include "library/search.h"
#include "values/text.h"

namespace tovi::library {
namespace {

using values::PlainData;

// One row of the table: the format is parsed with the arguments, then evaluated against the
// subject, and the result must equal matches.
struct Case {
  const char* format;
  const char* arguments;  // JSON list, read as the search reads its arguments
  const char* subject;    // JSON map
  bool asItem;            // the map as an item's attributes (dates read as dates) or as plain data
  bool matches;
};

// The item subject: an accented display name for the [c] and [d] cases, a fractional duration for
// boundary tests, list attributes for quantifiers, one date and an empty list.
constexpr const char* kFilm =
    R"({"kMDItemDisplayName": "Café Noir.mp4", "kMDItemDurationSeconds": 5400.5, "kMDItemPixelWidth": 1920,
        "kMDItemCodecs": ["H.264", "AAC"], "kMDItemContentCreationDate": "2024-03-10 12:00:00 +0000",
        "kMDItemContentTypeTree": ["public.mpeg-4", "public.movie", "public.audiovisual-content"],
        "kMDItemEmpty": []})";
// Plain data with a nested map, a boolean, a null member and a list, reached through dotted keys.
constexpr const char* kPlain = R"({"name": "Alpha", "n": 3, "flag": true, "nested": {"k": "v"}, "empty": null,
                                   "tags": ["x", "y"]})";

// Worked outcomes: BETWEEN includes both ends, so 5400.5 is inside {100, 5400.5} but not {100,
// 5400}; AND binds tighter than OR, so "1 OR 1920 AND FALSEPREDICATE" is false; NOT binds tighter
// than AND, so "NOT FALSEPREDICATE AND FALSEPREDICATE" is false; [c] alone keeps é apart from e;
// LIKE and MATCHES must cover the whole name, so 'Noir*' and 'Noir' fail; and a date text never
// equals a date attribute.
const Case kCases[] = {
    // equality and order, every spelling
    {"kMDItemPixelWidth == 1920", "[]", kFilm, true, true},
    {"kMDItemPixelWidth = 1920", "[]", kFilm, true, true},
    {"kMDItemPixelWidth != 1920", "[]", kFilm, true, false},
    {"kMDItemPixelWidth <> 1280", "[]", kFilm, true, true},
    {"kMDItemDurationSeconds > 5400", "[]", kFilm, true, true},
    {"kMDItemDurationSeconds >= 5400.5", "[]", kFilm, true, true},
    {"kMDItemDurationSeconds => 5400.6", "[]", kFilm, true, false},
    {"kMDItemDurationSeconds < 5400.5", "[]", kFilm, true, false},
    {"kMDItemDurationSeconds <= 5400.5", "[]", kFilm, true, true},
    {"kMDItemDurationSeconds =< 5400.4", "[]", kFilm, true, false},
    {"kMDItemDurationSeconds BETWEEN {5400.5, 6000}", "[]", kFilm, true, true},
    {"kMDItemDurationSeconds BETWEEN {100, 5400.5}", "[]", kFilm, true, true},
    {"kMDItemDurationSeconds BETWEEN {100, 5400}", "[]", kFilm, true, false},
    {"kMDItemDurationSeconds between %@", "[[5000, 6000]]", kFilm, true, true},
    {"kMDItemPixelWidth IN {1280, 1920}", "[]", kFilm, true, true},
    {"kMDItemPixelWidth IN %@", "[[720]]", kFilm, true, false},
    // texts and their modifiers
    {"kMDItemDisplayName == 'Café Noir.mp4'", "[]", kFilm, true, true},
    {"kMDItemDisplayName == 'café noir.mp4'", "[]", kFilm, true, false},
    {"kMDItemDisplayName ==[c] 'CAFÉ NOIR.MP4'", "[]", kFilm, true, true},
    {"kMDItemDisplayName ==[d] 'Cafe Noir.mp4'", "[]", kFilm, true, true},
    {"kMDItemDisplayName ==[c] 'cafe noir.mp4'", "[]", kFilm, true, false},
    {"kMDItemDisplayName ==[cd] 'CAFE NOIR.MP4'", "[]", kFilm, true, true},
    {"kMDItemDisplayName CONTAINS 'Noir'", "[]", kFilm, true, true},
    {"kMDItemDisplayName CONTAINS[c] 'NOIR'", "[]", kFilm, true, true},
    {"kMDItemDisplayName BEGINSWITH 'Café'", "[]", kFilm, true, true},
    {"kMDItemDisplayName BEGINSWITH[d] 'Cafe'", "[]", kFilm, true, true},
    {"kMDItemDisplayName ENDSWITH '.mp4'", "[]", kFilm, true, true},
    {"kMDItemDisplayName ENDSWITH '.MP4'", "[]", kFilm, true, false},
    {"kMDItemDisplayName LIKE '*Noir.mp?'", "[]", kFilm, true, true},
    {"kMDItemDisplayName LIKE 'Noir*'", "[]", kFilm, true, false},
    {"kMDItemDisplayName LIKE[c] 'café*.MP4'", "[]", kFilm, true, true},
    {"kMDItemDisplayName MATCHES 'Caf. N[a-z]+\\\\.mp4'", "[]", kFilm, true, true},
    {"kMDItemDisplayName MATCHES 'Noir'", "[]", kFilm, true, false},
    {"kMDItemDisplayName MATCHES[c] 'café.*'", "[]", kFilm, true, true},
    {"kMDItemDisplayName IN 'xx Café Noir.mp4 yy'", "[]", kFilm, true, true},
    {"kMDItemDisplayName < 'D'", "[]", kFilm, true, true},
    // placeholders
    {"%K == %@", R"(["kMDItemPixelWidth", 1920])", kFilm, true, true},
    {"kMDItemDisplayName BEGINSWITH %@ AND kMDItemPixelWidth > %@", R"(["Café", 1000])", kFilm, true, true},
    // list attributes: one element suffices; quantifiers
    {"kMDItemCodecs == 'AAC'", "[]", kFilm, true, true},
    {"kMDItemCodecs == 'MP3'", "[]", kFilm, true, false},
    {"kMDItemContentTypeTree == 'public.movie'", "[]", kFilm, true, true},
    {"kMDItemCodecs CONTAINS[c] 'h.26'", "[]", kFilm, true, true},
    {"ANY kMDItemCodecs == 'AAC'", "[]", kFilm, true, true},
    {"SOME kMDItemCodecs BEGINSWITH 'H'", "[]", kFilm, true, true},
    {"ALL kMDItemCodecs BEGINSWITH 'H'", "[]", kFilm, true, false},
    {"ALL kMDItemCodecs IN {'AAC', 'H.264'}", "[]", kFilm, true, true},
    {"NONE kMDItemCodecs == 'MP3'", "[]", kFilm, true, true},
    {"NONE kMDItemCodecs == 'AAC'", "[]", kFilm, true, false},
    {"kMDItemEmpty == 'x'", "[]", kFilm, true, false},
    // dates: date arguments against date attributes
    {"kMDItemContentCreationDate BETWEEN %@", R"([{"date": ["2024-03-09", "2024-03-11"]}])", kFilm, true,
     true},
    {"kMDItemContentCreationDate BETWEEN %@", R"([{"date": ["2024-03-11", "2024-03-12"]}])", kFilm, true,
     false},
    {"kMDItemContentCreationDate > %@", R"([{"date_value": "2024-03-09"}])", kFilm, true, true},
    {"kMDItemContentCreationDate < %@", R"([{"date_value": "2024-03-09"}])", kFilm, true, false},
    {"kMDItemContentCreationDate > %@", R"([{"date_value": "yesterday"}])", kFilm, true, false},
    {"kMDItemContentCreationDate BETWEEN %@", R"([{"date": ["soon", "later"]}])", kFilm, true, false},
    {"kMDItemContentCreationDate > %@", R"([{"other": 1}, {"date_value": "2024-03-09"}])", kFilm, true, true},
    // missing values match only NULL tests; kinds never mix
    {"kMDItemAlbum == NULL", "[]", kFilm, true, true},
    {"kMDItemAlbum == nil", "[]", kFilm, true, true},
    {"kMDItemAlbum != NULL", "[]", kFilm, true, false},
    {"kMDItemAlbum != 'x'", "[]", kFilm, true, false},
    {"kMDItemAlbum < 'x'", "[]", kFilm, true, false},
    {"kMDItemDisplayName != NULL", "[]", kFilm, true, true},
    {"kMDItemPixelWidth == '1920'", "[]", kFilm, true, false},
    {"kMDItemPixelWidth != '1920'", "[]", kFilm, true, false},
    {"kMDItemDisplayName > 5", "[]", kFilm, true, false},
    {"kMDItemContentCreationDate == '2024-03-10 12:00:00 +0000'", "[]", kFilm, true, false},
    // logic, precedence, keywords in any case
    {"TRUEPREDICATE", "[]", kFilm, true, true},
    {"falsepredicate", "[]", kFilm, true, false},
    {"NOT kMDItemPixelWidth == 1920", "[]", kFilm, true, false},
    {"! (kMDItemPixelWidth == 1)", "[]", kFilm, true, true},
    {"kMDItemPixelWidth == 1 OR kMDItemPixelWidth == 1920 AND FALSEPREDICATE", "[]", kFilm, true, false},
    {"kMDItemPixelWidth == 1920 || kMDItemPixelWidth == 1 && FALSEPREDICATE", "[]", kFilm, true, true},
    {"(kMDItemPixelWidth == 1920 or kMDItemPixelWidth == 1) and truepredicate", "[]", kFilm, true, true},
    {"NOT FALSEPREDICATE AND FALSEPREDICATE", "[]", kFilm, true, false},
    {"not kMDItemAlbum == NULL or kMDItemPixelWidth == 1920", "[]", kFilm, true, true},
    // plain data: dotted keys, SELF, booleans, null members
    {"name == 'Alpha' AND n == 3", "[]", kPlain, false, true},
    {"nested.k == 'v'", "[]", kPlain, false, true},
    {"nested.missing == NULL", "[]", kPlain, false, true},
    {"flag == TRUE AND flag != NO", "[]", kPlain, false, true},
    {"flag == YES", "[]", kPlain, false, true},
    {"empty == NULL", "[]", kPlain, false, true},
    {"tags CONTAINS 'y'", "[]", kPlain, false, true},
    {"tags == {'x', 'y'}", "[]", kPlain, false, true},
    {"n IN %@", "[[1, 2, 3]]", kPlain, false, true},
    {"n == -3e0 OR n == 3.0", "[]", kPlain, false, true},
    {"SELF.name == 'Alpha' OR SELF == NULL", "[]", kPlain, false, false},
    {"#name == 'Alpha'", "[]", kPlain, false, true},
    {"nested == 'v'", "[]", kPlain, false, false},
    {"nested != NULL", "[]", kPlain, false, true},
};

// Builds placeholder values the way the search does, from a JSON list, dropping searchArguments'
// messages; the row with {"other": 1} before a date still parses with a single %@, although two
// values for one %@ fail in the malformed table.
std::vector<PredicateValue> argumentsOf(const char* json) {
  return searchArguments(PlainData::parse(json), [](std::string_view) {});
}

// The subject is parsed anew for each row; asItem picks MetadataItemSubject, which reads dates as
// dates, or PlainDataSubject for plain data.
bool evaluate(const Case& c, const Predicate& predicate) {
  const PlainData subject = PlainData::parse(c.subject);
  if (c.asItem) return predicate.evaluate(MetadataItemSubject(subject));
  return predicate.evaluate(PlainDataSubject(subject));
}

// A row that fails to parse stops the test, since every format here is meant to be valid; messages
// name the format and its arguments.
TEST(Predicate, TableOfMatches) {
  for (const Case& c : kCases) {
    // Formats are UTF-8 literals converted to UTF-16, the form Predicate::parse takes.
    Result<Predicate> predicate = Predicate::parse(values::utf8ToUtf16(c.format), argumentsOf(c.arguments));
    ASSERT_TRUE(predicate) << c.format << ": " << predicate.error();
    EXPECT_EQ(evaluate(c, *predicate), c.matches) << c.format << " with " << c.arguments;
  }
}

// Positions count from 0 into the format: "kMDItemPixelWidth" is 17 long, so a missing operator is
// reported at 17, in "kMDItemDisplayName ==[x] 'a'" position 22 is the x, and in the "%x" row
// position 21 is the %.
TEST(Predicate, MalformedFormatsFailWithAPosition) {
  struct Malformed {
    const char* format;
    const char* arguments;
    const char* position;  // where the diagnostic points
  };
  // Ten thousand opening parentheses must be refused with a diagnostic about nesting rather than
  // matched.
  static const std::string kDeep(10000, '(');
  // Rows cover unclosed parentheses, quotes and lists, a stray ')', an unknown modifier, too few
  // or too many arguments, a number where %K needs a key, a bad regular expression, a keyword as
  // operand, a malformed number, an unknown % form and deep nesting.
  const Malformed kMalformed[] = {
      {"", "[]", "position 0"},
      {"kMDItemPixelWidth", "[]", "position 17"},
      {"kMDItemPixelWidth ==", "[]", "position 20"},
      {"kMDItemPixelWidth == 1 AND", "[]", "position 26"},
      {"(kMDItemPixelWidth == 1", "[]", "position 23"},
      {"kMDItemPixelWidth == 1)", "[]", "position 22"},
      {"kMDItemDisplayName == 'open", "[]", "position 27"},
      {"kMDItemDisplayName ==[x] 'a'", "[]", "position 22"},
      {"kMDItemDisplayName == %@", "[]", "position 24"},
      {"kMDItemDisplayName == %@", R"(["a", "b"])", "1 of 2 arguments"},
      {"%K == 1", "[5]", "position 2"},
      {"kMDItemDisplayName MATCHES '(['", "[]", "position"},
      {"kMDItemDisplayName == {1, 2", "[]", "position 27"},
      {"AND == 1", "[]", "position 0"},
      {"kMDItemPixelWidth == 1.2.3", "[]", "position"},
      {"kMDItemPixelWidth == %x", "[]", "position 21"},
      {kDeep.c_str(), "[]", "nesting"},
  };
  for (const Malformed& m : kMalformed) {
    Result<Predicate> predicate = Predicate::parse(values::utf8ToUtf16(m.format), argumentsOf(m.arguments));
    // Parse must fail for every row; no malformed format may yield a predicate.
    ASSERT_FALSE(predicate) << m.format;
    // Only a substring is required, so rows whose text is just "position" accept any reported
    // position.
    EXPECT_NE(predicate.error().find(m.position), std::string::npos) << m.format << ": " << predicate.error();
  }
}

}  // namespace
}  // namespace tovi::library
