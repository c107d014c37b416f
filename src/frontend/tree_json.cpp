/*
 * Writes a parse tree as JSON, one object per node holding its label name, its start and stop
 * positions when it has them, an array of its children and its text value when it has one. Writer
 * walks the tree depth first through node(), which calls itself for each child. Every token goes
 * through a Sink that gathers text in a string and hands it to the stream in blocks of at least 64
 * KiB, plus the rest when the Sink is destroyed. A negative indent gives one line with no space
 * after colons. treeJson builds the same text into a string.
 */
#include "frontend/tree_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "text/utf.h"

namespace tovi::frontend {
namespace {

// Output through a string buffer, handed to the stream in large pieces: streaming each token through
// std::ostream costs more than building the text.
class Sink {
 public:
  explicit Sink(std::ostream& out) : out_(out) {}
  // The output is complete only once the Sink is gone; writeTreeJson depends on its temporary
  // Writer, and so this Sink, ending with its statement.
  ~Sink() { flush(); }

  Sink& operator<<(char c) {
    buffer_.push_back(c);
    return *this;
  }
  Sink& operator<<(std::string_view text) {
    buffer_.append(text);
    return *this;
  }
  Sink& operator<<(std::int32_t number) {
    // 16 characters hold any 32-bit value ("-2147483648" needs 11), so the conversion always has
    // room.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    return write(digits, result.ptr - digits);
  }
  Sink& write(const char* data, std::ptrdiff_t size) {
    buffer_.append(data, static_cast<std::size_t>(size));
    return *this;
  }
  // Called between nodes, so a large tree never sits in memory twice.
  void maybeFlush() {
    if (buffer_.size() >= kFlushBytes) flush();
  }

 private:
  // 65536 bytes: maybeFlush writes once the buffer holds at least this much.
  static constexpr std::size_t kFlushBytes = 1 << 16;
  void flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

  std::ostream& out_;
  std::string buffer_;
};

void writeEscaped(Sink& out, std::string_view text) {
  out << '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out << std::string_view("\\\"");
        break;
      case '\\':
        out << std::string_view("\\\\");
        break;
      case '\n':
        out << std::string_view("\\n");
        break;
      case '\r':
        out << std::string_view("\\r");
        break;
      case '\t':
        out << std::string_view("\\t");
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(c));
          out << std::string_view(buffer);
        } else {
          out << c;
        }
    }
  }
  out << '"';
}

// A lone surrogate becomes U+FFFD, so the output stays valid JSON text.
std::string toUtf8(std::u16string_view utf16) {
  return text::utf16ToUtf8(utf16);
}

void writeNumber(Sink& out, double value) {
  // NaN and both infinities all print as null.
  if (!std::isfinite(value)) {
    out << std::string_view("null");  // JSON has no infinity
    return;
  }
  char buffer[32];
  // Shortest text that reads back as the same double; whole numbers print without a fraction.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.write(buffer, result.ptr - buffer);
}

class Writer {
 public:
  Writer(std::ostream& out, const documents::Labels& labels, const TreeJsonOptions& options)
      : out_(out), labels_(labels), indent_(options.indent) {}

  void node(const ParseNode& node, int depth) {
    out_.maybeFlush();
    out_ << '{';
    bool first = true;
    // Writes a comma before every key but the first, then puts the key on its own line one level
    // deeper than the brace.
    const auto key = [&](std::string_view name) {
      if (!first) out_ << ',';
      first = false;
      newline(depth + 1);
      out_ << '"' << name << std::string_view(indent_ >= 0 ? "\": " : "\":");
    };
    key("label");
    // A label outside the labels table prints as an empty string instead of being looked up.
    writeEscaped(out_, node.label < labels_.size() ? std::string_view(labels_.name(node.label)) : "");
    // Nodes without positions, such as the joined program root, get neither position key.
    if (node.start_index != kNoPosition) {
      key("start_index");
      out_ << node.start_index;
      key("stop_index");
      out_ << node.stop_index;
    }
    key("sub_parse_objects");
    out_ << '[';
    const std::span<ParseNode* const> children = node.children();
    // Children sit two levels below the node's brace: with indent 2 at depth 0, keys start at 2
    // spaces and child objects at 4.
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (i > 0) out_ << ',';
      newline(depth + 2);
      this->node(*children[i], depth + 2);
    }
    // An empty child list stays "[]" with no line break inside.
    if (!children.empty()) newline(depth + 1);
    out_ << ']';
    if (node.hasTextValue()) {
      key("text_value");
      value(node.textValue());
    }
    newline(depth);
    out_ << '}';
  }

 private:
  void newline(int depth) {
    if (indent_ < 0) return;
    out_ << '\n';
    // depth times indent spaces, e.g. depth 3 with indent 2 gives 6.
    for (int i = 0; i < depth * indent_; ++i) out_ << ' ';
  }

  // Strings go through UTF-8 conversion and escaping, numbers through writeNumber, booleans as
  // literals; any other alternative prints null.
  void value(const TextValue& value) {
    if (const auto* text = std::get_if<std::u16string>(&value)) {
      writeEscaped(out_, toUtf8(*text));
    } else if (const auto* number = std::get_if<double>(&value)) {
      writeNumber(out_, *number);
    } else if (const auto* boolean = std::get_if<bool>(&value)) {
      out_ << std::string_view(*boolean ? "true" : "false");
    } else {
      out_ << std::string_view("null");
    }
  }

  Sink out_;
  const documents::Labels& labels_;
  int indent_;
};

}  // namespace

void writeTreeJson(std::ostream& out, const ParseNode& root, const documents::Labels& labels,
                   const TreeJsonOptions& options) {
  // The temporary Writer is destroyed at the end of this statement, which flushes what its Sink
  // still holds.
  Writer(out, labels, options).node(root, 0);
}

std::string treeJson(const ParseNode& root, const documents::Labels& labels, const TreeJsonOptions& options) {
  std::ostringstream out;
  writeTreeJson(out, root, labels, options);
  return out.str();
}

}  // namespace tovi::frontend
