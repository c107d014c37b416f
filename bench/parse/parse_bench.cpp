// Front-end throughput: preprocessing, pre-tokenizing and parsing, in KB of preprocessed text per second
// of this thread's CPU time (one core), on the grammar tour repeated to at least 200 KB; and the peak
// memory of one parse above the process's baseline, in bytes per byte of text.
//
//   bench_parse [minimum KB]   (default 200)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frontend/annotator.h"
#include "frontend/node_arena.h"
#include "frontend/parser.h"
#include "frontend/pre_tokenizer.h"
#include "frontend/preprocessor.h"
#include "platform/text_file.h"

namespace {

using namespace tovi::frontend;

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Kilobytes from a "<field>:  <n> kB" line of /proc/self/status.
long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

// The tour has its classes first; later copies put them after statements, where they start further
// top-level nodes, which the parser covers all the same.
std::string repeatedSource(const std::string& unit, std::size_t minimum_bytes) {
  std::string source;
  while (source.size() < minimum_bytes) source += unit;
  return source;
}

struct TreeCounts {
  std::size_t nodes = 0;
  std::size_t leaves = 0;
  std::size_t references = 0;
  std::size_t listed_children = 0;  // children of nodes with more than one, which take an array
};

TreeCounts countTree(const std::vector<ParseNode*>& roots) {
  TreeCounts counts;
  std::vector<const ParseNode*> pending(roots.begin(), roots.end());
  while (!pending.empty()) {
    const ParseNode* node = pending.back();
    pending.pop_back();
    ++counts.nodes;
    if (!node->hasChildren()) ++counts.leaves;
    if (node->children().size() > 1) counts.listed_children += node->children().size();
    counts.references += node->variableReferences().size();
    pending.insert(pending.end(), node->children().begin(), node->children().end());
  }
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t minimum_kb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  auto unit = tovi::platform::readTextFile(std::string(TOVI_SOURCE_DIR) + "/tests/scripts/grammar_tour.php");
  if (!unit) {
    std::fprintf(stderr, "%s\n", unit.error().c_str());
    return 1;
  }

  // The size target is for preprocessed text, about half the source.
  std::string source = repeatedSource(*unit, minimum_kb * 1024 * 2 + 1);
  std::u16string utf16 = fromUtf8(source);
  const auto& documents = tovi::documents::builtInDocuments();
  terminalPatterns();

  // Warm-up parse of one copy: compiles the patterns and loads everything once-per-process.
  {
    PreprocessedText warm = preprocess(fromUtf8(*unit));
    PreTokenIndexes tokens(warm.text);
    NodeArena arena;
    (void)parse(warm.text, tokens, arena, documents);
  }

  const long baseline_kb = statusKilobytes("VmRSS");
  double t0 = threadCpuSeconds();
  PreprocessedText preprocessed = preprocess(utf16);
  double t1 = threadCpuSeconds();
  auto tokens = std::make_unique<PreTokenIndexes>(preprocessed.text);
  double t2 = threadCpuSeconds();
  NodeArena arena;
  ParseReport report;
  auto nodes = parse(preprocessed.text, *tokens, arena, documents, &report);
  tokens.reset();  // as a file's parse does: the indexes go before annotation
  const double parsed = threadCpuSeconds();
  // Outside the timed stages: the peak so far is that of parsing, the rest comes from annotation.
  const long parse_peak_kb = statusKilobytes("VmHWM");
  const long parsed_kb = statusKilobytes("VmRSS");
  double t3 = threadCpuSeconds();
  if (nodes) {
    Annotator annotator(preprocessed.text, arena, documents);
    for (ParseNode* node : *nodes) annotator.annotate(*node);
  }
  double t4 = threadCpuSeconds();
  const long peak_kb = statusKilobytes("VmHWM");
  const long annotated_kb = statusKilobytes("VmRSS");

  if (!nodes) {
    std::fprintf(stderr, "the benchmark text does not parse (furthest position %d)\n",
                 report.furthest_position);
    return 1;
  }
  const TreeCounts counts = countTree(*nodes);
  const ParserStatistics& parser_statistics = report.statistics;
  const double kb = static_cast<double>(preprocessed.text.size()) / 1024.0;
  const double bytes = static_cast<double>(preprocessed.text.size());
  std::printf("text: %.0f KB preprocessed (%zu top-level nodes), source %.0f KB\n", kb, nodes->size(),
              static_cast<double>(source.size()) / 1024.0);
  std::printf(
      "tree: %zu nodes, %zu leaves, %zu children in arrays, %zu variable references; parser: %zu nodes, %zu "
      "memo entries\n",
      counts.nodes, counts.leaves, counts.listed_children, counts.references, parser_statistics.nodes_built,
      parser_statistics.memo_entries);
  std::printf("%-34s %9.0f KB/s  (%.3f s cpu)\n", "preprocess", kb / (t1 - t0), t1 - t0);
  std::printf("%-34s %9.0f KB/s  (%.3f s cpu)\n", "pre-tokenize", kb / (t2 - t1), t2 - t1);
  std::printf("%-34s %9.0f KB/s  (%.3f s cpu)\n", "parse and post-process", kb / (parsed - t2), parsed - t2);
  std::printf("%-34s %9.0f KB/s  (%.3f s cpu)\n", "annotate", kb / (t4 - t3), t4 - t3);
  std::printf("%-34s %9.0f KB/s  (%.3f s cpu)\n", "all stages", kb / (t4 - t3 + parsed - t0),
              t4 - t3 + parsed - t0);
  std::printf("%-34s %9.1f bytes per byte, %.1f after it\n", "peak while parsing",
              static_cast<double>(parse_peak_kb - baseline_kb) * 1024.0 / bytes,
              static_cast<double>(parsed_kb - baseline_kb) * 1024.0 / bytes);
  std::printf("%-34s %9.1f bytes per byte\n", "held after annotation",
              static_cast<double>(annotated_kb - baseline_kb) * 1024.0 / bytes);
  std::printf("%-34s %9.1f bytes per byte of preprocessed text (%ld KB above a %ld KB baseline)\n",
              "peak memory", static_cast<double>(peak_kb - baseline_kb) * 1024.0 / bytes,
              peak_kb - baseline_kb, baseline_kb);
  return 0;
}
