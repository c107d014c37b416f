// Fuzz target for running programs: a text without loops or functions (so every run ends: the engine has
// no way to stop a run from outside) is run with the interpreter's own globals. The run must neither crash
// nor hang; parse failures and script errors are ordinary outcomes.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "interpreter/script_runner.h"

namespace {

bool containsWord(std::string_view text, std::string_view word) {
  const auto hit = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
  return hit != text.end();
}

const std::filesystem::path& programPath() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tovi_fuzz_program_" + std::to_string(::getpid()) + ".php");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size > 4096) return 0;
  for (std::string_view word : {"while", "for", "function"}) {
    if (containsWord(text, word)) return 0;
  }
  {
    std::ofstream out(programPath(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const auto ignore = [](std::string_view) {};
  tovi::interpreter::RunOptions options;
  options.files = {programPath()};
  options.timeout = std::chrono::seconds(20);
  options.workers = 2;
  options.logSink = ignore;
  options.diagnosticSink = ignore;
  const tovi::interpreter::RunOutcome outcome = tovi::interpreter::runScriptProgram(options);
  if (outcome.status == tovi::interpreter::RunStatus::timedOut) {
    std::fputs("a program without loops or functions did not end\n", stderr);
    std::abort();
  }
  return 0;
}
