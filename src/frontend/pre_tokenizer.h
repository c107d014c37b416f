#pragma once
// The pre-tokenizer: before parsing, it finds the string literals, names, operator and keyword
// terminals and white space of a preprocessed text and indexes them by start position, so the parser
// serves them with one lookup. Each index holds at most one entry per position (the first recorded).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tovi::frontend {

// An index entry: the token covers text[position, position + length); its value is that text.
struct Token {
  std::int32_t length = 0;
  std::u16string_view value;
};

class PreTokenIndexes {
 public:
  PreTokenIndexes() = default;
  // Builds the four indexes over `text`, which must outlive this object.
  explicit PreTokenIndexes(std::u16string_view text);

  std::u16string_view text() const { return text_; }

  std::optional<Token> stringAt(std::int32_t position) const { return entry(strings_, position); }
  std::optional<Token> identifierAt(std::int32_t position) const { return entry(identifiers_, position); }
  std::optional<Token> terminalAt(std::int32_t position) const { return entry(terminals_, position); }
  std::optional<Token> whiteSpaceAt(std::int32_t position) const { return entry(white_spaces_, position); }

  // Lengths for the parser's hot path: 0 where the index has no entry (in range positions only).
  std::int32_t stringLength(std::int32_t position) const { return strings_[position]; }
  std::int32_t identifierLength(std::int32_t position) const { return identifiers_[position]; }
  std::int32_t terminalLength(std::int32_t position) const { return terminals_[position]; }
  bool hasWhiteSpace(std::int32_t position) const { return white_spaces_[position] != 0; }

 private:
  template <typename Length>
  std::optional<Token> entry(const std::vector<Length>& index, std::int32_t position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= index.size() || index[position] == 0) {
      return std::nullopt;
    }
    return Token{index[position], text_.substr(position, index[position])};
  }

  void indexStrings();
  void indexIdentifiers();
  void indexTerminals();
  void indexWhiteSpace();

  std::u16string_view text_;
  std::vector<std::int32_t> strings_;
  std::vector<std::int32_t> identifiers_;
  std::vector<std::uint8_t> terminals_;  // terminal texts are at most a few characters long
  std::vector<std::uint8_t> white_spaces_;
};

// The terminal patterns in the order they claim positions (earlier wins). Each is matched
// case-insensitively and admitted only where an even number of single quotes follows the match.
std::span<const std::u16string_view> terminalPatterns();

}  // namespace tovi::frontend
