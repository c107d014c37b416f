#include "script_call_rate.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A program that starts the clip and, once it plays, calls `call` on its tab `count` times in a loop,
// then closes the tab.
std::string program(const std::filesystem::path& clip, const std::string& call, int count) {
  return "$state = ['started' => 0];\n"
         "$tab = $media->add_tab(0);\n"
         "$tab->register_callback(0);\n"
         "$tab->register_callback(0);\n"
         "$tab->register_callback(0);\n"
         "$tab->register_callback(function($length) {\n"
         "  if ($state['started'] == 0) {\n"
         "    $state['started'] = 1;\n"
         "    $i = 0;\n"
         "    while ($i < " +
         std::to_string(count) +
         ") {\n"
         "      $tab->" +
         call +
         "();\n"
         "      $i = $i + 1;\n"
         "    }\n"
         "    $tab->close();\n"
         "  }\n"
         "});\n"
         "$tab->play('" +
         clip.string() + "');\n";
}

// Seconds of one whole run, or a negative number when it failed.
double runSeconds(const std::filesystem::path& clip, const std::string& call, int count) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("tovi-media-calls-" + std::to_string(::getpid()) + "-" + call + std::to_string(count) + ".php");
  std::ofstream(file) << program(clip, call, count);
  const std::string command = std::string(TOVI_SCRIPT_BINARY) +
                              " run --timeout 120 --window 800x600 --audio-output dummy '" + file.string() +
                              "' >/dev/null 2>&1";
  const Clock::time_point start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::filesystem::remove(file);
  return status == 0 ? seconds : -1;
}

}  // namespace

void scriptCallFigures(const std::filesystem::path& clip) {
  constexpr int kCalls = 20000;
  for (const char* call : {"time", "is_playing"}) {
    // The run without calls is the baseline: start-up, loading and closing.
    const double baseline = runSeconds(clip, call, 0);
    const double loaded = runSeconds(clip, call, kCalls);
    if (baseline < 0 || loaded < 0 || loaded <= baseline) {
      std::printf("script \"%s\" calls: the run failed\n", call);
      continue;
    }
    std::printf("script \"%s\" calls on a playing tab: %.0f per second (%d in %.2f s over the baseline)\n",
                call, kCalls / (loaded - baseline), kCalls, loaded - baseline);
  }
}
