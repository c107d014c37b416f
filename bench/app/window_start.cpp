/*
 * Times the real app's start against a bare WebKitGTK page, both run as child processes watched
 * through secondsUntil. markedResources first writes a copy of the bundled resources whose page
 * posts a message once the library grid holds every item, and whose program logs that message.
 * printWindowStart then sets XDG_DATA_HOME so each child inherits the filled catalogue, alternates
 * the two runs, and prints the medians and their difference. Nothing is run when DISPLAY is unset.
 */
#include "window_start.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/bare_web_page.h"

namespace tovi::bench {

namespace {

// Runs of each kind; with 5 runs the median is the third sorted value.
constexpr int kRuns = 5;

// A copy of the bundled resources whose page says when the grid holds every item and whose program
// logs it, so the start can be timed from outside.
std::filesystem::path markedResources(const std::filesystem::path& folder, int items) {
  const std::filesystem::path resources = folder / "window-resources";
  // Cleared first so that files from an earlier copy in the same folder do not survive into this
  // one.
  std::filesystem::remove_all(resources);
  std::filesystem::copy(std::filesystem::path(TOVI_SOURCE_DIR) / "resources", resources,
                        std::filesystem::copy_options::recursive);
  std::ifstream in(resources / "index_output.html");
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The observer reports only once, guarded by told, and only when at least items entries are
  // present, so a partly filled grid does not end the timing.
  const std::string observer = R"(<script>
(function () {
  var grid = document.getElementById('library-grid'), told = false;
  new MutationObserver(function () {
    if (told || grid.querySelectorAll('.library-item').length < )" +
                               std::to_string(items) + R"() return;
    told = true;
    window.webkit.messageHandlers.mainMessageHandler.postMessage({type: 'bench_library_shown', request_id: 'bench'});
  }).observe(grid, {childList: true, subtree: true});
})();
</script>
</body>)";
  // 7 is the length of "</body>", which the observer text puts back after the script; the page
  // must contain that tag.
  page.replace(page.rfind("</body>"), 7, observer);
  std::ofstream(resources / "index_output.html") << page;
  // Appended to app.php so the app answers the page's message and logs 'library shown', the marker
  // that the app run waits for.
  std::ofstream(resources / "app.php", std::ios::app)
      << "\n$base_instance->register('bench_library_shown', function($message) {\n"
         "  $object->log('library shown');\n  return ['shown' => 1];\n});\n";
  return resources;
}

}  // namespace

void printWindowStart(const std::filesystem::path& self, const std::filesystem::path& folder,
                      const std::filesystem::path& dataHome, int items) {
  if (!std::getenv("DISPLAY")) {
    std::printf("  window start: needs a display (run under scripts/with_display.sh)\n");
    return;
  }
  const std::filesystem::path resources = markedResources(folder, items);
  char* uri = g_filename_to_uri((resources / "index_output.html").c_str(), nullptr, nullptr);
  ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  std::vector<double> bare;
  std::vector<double> app;
  // Each round runs the bare page and then the app, so slow phases of the machine fall on both
  // alike.
  for (int run = 0; run < kRuns; ++run) {
    bare.push_back(secondsUntil({self.string(), "--bare", uri}, "first message"));
    app.push_back(secondsUntil(
        {TOVI_APP_BINARY, "--resources", resources.string(), "--audio-output", "dummy"}, "library shown"));
  }
  g_free(uri);
  std::printf("the app in its window (median of %d, in turns)\n", kRuns);
  std::printf("  bare WebKitGTK page, exec to first message:   %8.3f s\n", median(bare));
  std::printf("  tovi, exec to the library grid of %d items: %8.3f s\n", items, median(app));
  // The difference of the two medians, printed with its sign.
  std::printf("  tovi over bare:                               %+8.3f s\n", median(app) - median(bare));
}

}  // namespace tovi::bench
