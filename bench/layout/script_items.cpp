/*
 * Times scripts that make and change layout items, then turns the differences between three script
 * variants into per-call costs. program writes the script text, and runSeconds runs it once in a
 * fresh interpreter with a 1040 × 1480 headless window attached before start and released after
 * end. median keeps the middle of several runs. scriptItemFigures subtracts the empty variant from
 * the making one, and the making one from the changing one, so startup and the window's own cost
 * drop out of both figures.
 */
#include "script_items.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/interpretation.h"
#include "interpreter/script_runner.h"
#include "layout/headless_layout_window.h"
#include "library/headless_host.h"
#include "library/native_globals.h"
#include "platform/run_loop_main_queue.h"

namespace {

using namespace tovi;

constexpr int kBoxes = 1000;
constexpr int kCalls = 1000;

// The change loop uses $last from the making loop, so `change` is only ever passed with
// `makeBoxes` set. Each pass sets a new height, 10 + $j, so no set_box repeats the previous
// definition.
std::string program(bool makeBoxes, bool change) {
  std::string text =
      "$window = $object->get_layout();\n$parent = $window->make(0, ['set_rectangle' => [0, 0, 0, 0]]);\n";
  if (makeBoxes) {
    text += "$i = 0;\nwhile ($i < " + std::to_string(kBoxes) +
            ") {\n  $last = $parent->make(0, ['set_height' => 10, 'width_type' => 1, 'set_width' => 50]);\n  "
            "$i = $i + 1;\n}\n";
  }
  if (change) {
    text += "$j = 0;\nwhile ($j < " + std::to_string(kCalls) +
            ") {\n  $last->set_box(['set_height' => 10 + $j, 'width_type' => 1, 'set_width' => 50]);\n"
            "  $parent->calculate_layout();\n  $j = $j + 1;\n}\n";
  }
  return text;
}

// Seconds for one run of the program on a 1040 × 1480 headless window.
double runSeconds(const std::string& text) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "tovi-bench-layout-items.php";
  std::ofstream(path) << text;
  std::unique_ptr<layout::HeadlessLayoutWindow> window;
  interpreter::RunOptions options;
  options.files = {path};
  options.logSink = [](std::string_view) {};
  options.diagnosticSink = [](std::string_view) {};
  options.nativeGlobals =
      library::nativeGlobals(library::HeadlessHost::services({.resourceFolder = {},
                                                              .picks = {},
                                                              .webSocketServers = nullptr,
                                                              .diagnosticSink = [](std::string_view) {}}));
  options.beforeStart = [&window](interpreter::PHPInterpretation& interpretation) {
    auto* queue = dynamic_cast<platform::RunLoopMainQueue*>(interpretation.mainQueue());
    window = std::make_unique<layout::HeadlessLayoutWindow>(*queue, 1040, 1480);
    window->attach(values::Ref<interpreter::PHPInterpretation>(&interpretation));
  };
  // The interpretation's main layout item is cleared before the window it was attached to is
  // destroyed.
  options.afterEnd = [&window](interpreter::PHPInterpretation& interpretation) {
    interpretation.setMainLayoutItem(nullptr);
    window.reset();
  };
  const auto start = std::chrono::steady_clock::now();
  interpreter::runScriptProgram(options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove(path);
  return seconds;
}

double median(const std::string& text, int rounds) {
  std::vector<double> seconds;
  for (int i = 0; i < rounds; ++i) seconds.push_back(runSeconds(text));
  // With 5 rounds the middle run is at index 2.
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

}  // namespace

void scriptItemFigures() {
  const int rounds = 5;
  const double empty = median(program(false, false), rounds);
  const double made = median(program(true, false), rounds);
  const double changed = median(program(true, true), rounds);
  // For example, 0.30 s with boxes and 0.10 s without gives (0.30 − 0.10) × 1e6 / 1000 = 200 µs
  // per make.
  std::printf("%-52s %10.1f us  (median of %d runs)\n", "script \"make\" of 1000 boxes, per call",
              (made - empty) * 1e6 / kBoxes, rounds);
  std::printf("%-52s %10.1f us  (median of %d runs)\n",
              "\"set_box\" + \"calculate_layout\" among 1000, per pair", (changed - made) * 1e6 / kCalls,
              rounds);
}
