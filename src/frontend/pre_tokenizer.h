#pragma once
// The pre-tokenizer: before parsing, it finds the string literals, names, operator and keyword
// terminals and white space of a preprocessed text and indexes them by start position, so the parser
// serves them with one lookup. Each index holds at most one entry per position (the first recorded).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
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

  std::optional<Token> stringAt(std::int32_t position) const {
    return inRange(position) ? token(position, stringLength(position)) : std::nullopt;
  }
  std::optional<Token> identifierAt(std::int32_t position) const {
    return inRange(position) ? token(position, identifierLength(position)) : std::nullopt;
  }
  std::optional<Token> terminalAt(std::int32_t position) const {
    return inRange(position) ? token(position, terminalLength(position)) : std::nullopt;
  }
  std::optional<Token> whiteSpaceAt(std::int32_t position) const {
    return inRange(position) ? token(position, hasWhiteSpace(position) ? 1 : 0) : std::nullopt;
  }

  // Lengths for the parser's hot path: 0 where the index has no entry (in range positions only).
  std::int32_t stringLength(std::int32_t position) const {
    return (marks_[position] & kString) ? words_.at(position) : 0;
  }
  std::int32_t identifierLength(std::int32_t position) const {
    return (marks_[position] & kString) ? 0 : words_.at(position);
  }
  std::int32_t terminalLength(std::int32_t position) const { return marks_[position] & kTerminalLength; }
  bool hasWhiteSpace(std::int32_t position) const { return (marks_[position] & kWhiteSpace) != 0; }

 private:
  // Lengths by position, a byte each: most tokens are short. A longer one has kLong in its byte and
  // its length in a list sorted by position.
  class LengthIndex {
   public:
    LengthIndex() = default;
    explicit LengthIndex(std::size_t size) : lengths_(size, 0) {}
    std::int32_t at(std::int32_t position) const {
      const std::uint8_t length = lengths_[position];
      return length != kLong ? length : longLength(position);
    }
    bool empty(std::int32_t position) const { return lengths_[position] == 0; }
    std::size_t size() const { return lengths_.size(); }
    // Each position is set once.
    void set(std::int32_t position, std::int32_t length);

   private:
    static constexpr std::uint8_t kLong = 255;
    std::int32_t longLength(std::int32_t position) const;
    std::vector<std::uint8_t> lengths_;
    std::vector<std::pair<std::int32_t, std::int32_t>> long_lengths_;  // position, length
  };

  bool inRange(std::int32_t position) const {
    return position >= 0 && static_cast<std::size_t>(position) < marks_.size();
  }
  std::optional<Token> token(std::int32_t position, std::int32_t length) const {
    if (length == 0) return std::nullopt;
    return Token{length, text_.substr(position, length)};
  }

  void indexStrings();
  void indexIdentifiers();
  void indexTerminals();
  void indexWhiteSpace();

  // A position starts at most one string literal or name (a "word"; a string literal wins), so the
  // two share one length index, and a mark tells which it is. The marks hold the terminal's length
  // (terminal texts are at most a few characters long) and the white-space entry as well.
  static constexpr std::uint8_t kTerminalLength = 0x1F;
  static constexpr std::uint8_t kWhiteSpace = 0x20;
  static constexpr std::uint8_t kString = 0x40;

  std::u16string_view text_;
  LengthIndex words_;
  std::vector<std::uint8_t> marks_;
};

// The terminal patterns in the order they claim positions (earlier wins). Each is matched
// case-insensitively and admitted only where an even number of single quotes follows the match.
std::span<const std::u16string_view> terminalPatterns();

}  // namespace tovi::frontend
