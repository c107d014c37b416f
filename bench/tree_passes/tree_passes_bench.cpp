// Costs of the passes that run on every file tree after parsing: post-processing (copying, and in
// place on a tree already copied out of the parser), annotation, and printing the JSON form. Also the
// one-time load of the built-in documents. Items per second are parse nodes per second.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "documents/documents.h"
#include "frontend/annotator.h"
#include "frontend/parser.h"
#include "frontend/post_processor.h"
#include "frontend/preprocessor.h"
#include "frontend/tree_json.h"

extern const char tovi_document_grammar[];
extern const std::size_t tovi_document_grammar_size;
extern const char tovi_document_interpretation[];
extern const std::size_t tovi_document_interpretation_size;
extern const char tovi_document_post_processing[];
extern const std::size_t tovi_document_post_processing_size;

namespace tovi::frontend {
namespace {

// A program of assignments through member and index chains, calls and conditions.
std::string program(int statements) {
  std::string text;
  for (int i = 0; i < statements; ++i) {
    const std::string n = std::to_string(i % 50);
    text += "$a" + n + "->b[" + n + "]=$c->d($e,'t x')+2;if($a" + n + "==$f){$g" + n + "++;}";
  }
  return text;
}

// The parser's output for the program, copied out of its memo, before post-processing.
struct ParsedProgram {
  std::u16string text;
  std::unique_ptr<NodeArena> arena = std::make_unique<NodeArena>();
  std::vector<ParseNode*> top;

  explicit ParsedProgram(int statements) {
    text = preprocess(fromUtf8(program(statements))).text;
    const PreTokenIndexes tokens(text);
    Parser parser(text, tokens);
    const auto ids = parser.parseTopLevel();
    if (!ids) return;
    for (NodeId id : *ids) top.push_back(parser.toParseNode(id, *arena));
  }
};

const ParsedProgram& parsedProgram() {
  static const ParsedProgram parsed(500);
  return parsed;
}

void PostProcessCopy(benchmark::State& state) {
  const ParsedProgram& parsed = parsedProgram();
  std::size_t nodes = 0;
  for (auto _ : state) {
    NodeArena arena;
    benchmark::DoNotOptimize(postProcess(parsed.top, arena));
    nodes = arena.nodeCount();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nodes));
}
BENCHMARK(PostProcessCopy)->Unit(benchmark::kMillisecond);

void PostProcessInPlace(benchmark::State& state) {
  // Re-running the pass on the same tree renames nothing new but walks and tests every node alike.
  ParsedProgram parsed(500);
  for (auto _ : state) benchmark::DoNotOptimize(postProcessInPlace(parsed.top, *parsed.arena));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * parsed.arena->nodeCount()));
}
BENCHMARK(PostProcessInPlace)->Unit(benchmark::kMillisecond);

void Annotate(benchmark::State& state) {
  const ParsedProgram& parsed = parsedProgram();
  std::size_t nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto arena = std::make_unique<NodeArena>();
    ParseNode* tree = postProcess(parsed.top, *arena).front();
    state.ResumeTiming();
    Annotator(parsed.text, *arena).annotate(*tree);
    nodes = arena->nodeCount();
    state.PauseTiming();
    arena.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nodes));
}
BENCHMARK(Annotate)->Unit(benchmark::kMillisecond);

void TreeJson(benchmark::State& state) {
  const ParsedProgram& parsed = parsedProgram();
  NodeArena arena;
  ParseNode* tree = postProcess(parsed.top, arena).front();
  Annotator(parsed.text, arena).annotate(*tree);
  const auto& labels = documents::builtInDocuments().labels();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string json = treeJson(*tree, labels);
    bytes = json.size();
    benchmark::DoNotOptimize(json.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * arena.nodeCount()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(TreeJson)->Unit(benchmark::kMillisecond);

void LoadDocuments(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        documents::loadDocuments({tovi_document_grammar, tovi_document_grammar_size},
                                 {tovi_document_interpretation, tovi_document_interpretation_size},
                                 {tovi_document_post_processing, tovi_document_post_processing_size}));
  }
}
BENCHMARK(LoadDocuments)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovi::frontend

BENCHMARK_MAIN();
