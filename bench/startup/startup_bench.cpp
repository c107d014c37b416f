// Start-up: from exec to the page's first message, for `tovi` with the fixture resources of the host
// tests and for a bare WebKitGTK program showing the same page, alternately in the same run. Prints the
// median of 5 runs of each and the difference.
//
//   bench_startup            (needs a display: scripts/with_display.sh bench_startup)

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/bare_web_page.h"

namespace {

using tovi::bench::median;
using tovi::bench::runBarePage;
using tovi::bench::secondsUntil;

// Each of the runs launches the bare program and then tovi, one after the other, so a slow stretch
// on the machine tends to hit both sides rather than only one.
constexpr int kRuns = 5;

// Each search resumes just past the text it inserted, so a replacement that itself contains `from`
// is not replaced again.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::filesystem::path makeResources() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovi-startup-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a mutable string
  // passed through data().
  std::filesystem::path folder = mkdtemp(pattern.data());
  const std::filesystem::path fixture =
      std::filesystem::path(TOVI_SOURCE_DIR) / "tests" / "host" / "data" / "app";
  // The target folder already exists and is empty, so the recursive copy puts the fixture's
  // contents directly inside it.
  std::filesystem::copy(fixture, folder, std::filesystem::copy_options::recursive);
  std::ifstream in(fixture / "app.php");
  std::stringstream text;
  text << in.rdbuf();
  std::string script = text.str();
  for (auto [from, to] : {std::pair{"{{VERSION}}", "1"},
                          {"{{WORK}}", "10"},
                          {"{{PORT}}", "0"} /* any free port */,
                          {"{{INDEXING}}", "0"},
                          {"{{WAIT_ON_MAIN}}", "0"}}) {
    script = replaceAll(script, from, to);
  }
  // Overwrites the copied app.php with the filled-in text; the fixture's own file is left
  // unchanged.
  std::ofstream(folder / "app.php") << script;
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  // The benchmark re-executes itself with --bare for the bare side, so both sides pay a fresh
  // exec.
  if (argc == 3 && std::string(argv[1]) == "--bare") return runBarePage(argv[2]);
  // Without a display it reports the reason and exits with 0 rather than failing.
  if (!std::getenv("DISPLAY")) {
    std::cout << "startup: needs a display (run under scripts/with_display.sh)\n";
    return 0;
  }
  const std::filesystem::path resources = makeResources();
  // The bare page is loaded by file URI; g_free below releases the string.
  char* uri = g_filename_to_uri((resources / "index_output.html").c_str(), nullptr, nullptr);
  // The path of this very binary, used to start the --bare side.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<double> bare;
  std::vector<double> app;
  for (int run = 0; run < kRuns; ++run) {
    bare.push_back(secondsUntil({self, "--bare", uri}, "first message"));
    app.push_back(secondsUntil(
        {TOVI_APP_BINARY, "--resources", resources.string(), "--audio-output", "dummy"}, "page ready"));
  }
  g_free(uri);
  std::filesystem::remove_all(resources);
  std::printf("startup: exec to the page's first message, median of %d\n", kRuns);
  std::printf("  bare WebKitGTK program  %.3f s\n", median(bare));
  std::printf("  tovi                    %.3f s\n", median(app));
  // The %+ format always shows the sign, so a negative value means tovi started faster than the
  // bare program.
  std::printf("  tovi over bare          %+.3f s\n", median(app) - median(bare));
  return 0;
}
