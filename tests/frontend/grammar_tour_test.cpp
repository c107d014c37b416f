// The tour of every construct of the language (tests/scripts/grammar_tour.php) parses, as one file tree.
#include <gtest/gtest.h>

#include "frontend/parse_file.h"
#include "frontend/program_loader.h"
#include "platform/text_file.h"

namespace tovi::frontend {
namespace {

TEST(GrammarTour, Parses) {
  const std::filesystem::path path =
      std::filesystem::path(TOVI_SOURCE_DIR) / "tests/scripts/grammar_tour.php";
  auto text = platform::readTextFile(path);
  ASSERT_TRUE(text.ok()) << text.error();
  ParsedFile parsed = parseFile(*text);
  ASSERT_TRUE(parsed.ok()) << parseFailureMessage(path, parsed);
  EXPECT_EQ(parsed.tree->stop_index, static_cast<std::int32_t>(parsed.preprocessed.text.size()));
}

}  // namespace
}  // namespace tovi::frontend
