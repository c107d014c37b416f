#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "app/app_media.h"
#include "host/app_delegate.h"
#include "host/wk_messages.h"
#include "platform/media_player.h"
#include "platform/open_files_limit.h"

namespace {

constexpr std::string_view kUsage =
    "usage: tovi [--resources DIR] [--audio-output NAME]\n"
    "  --resources DIR      the resource folder (scripts, page); default: the installed one, else "
    "./resources\n"
    "  --audio-output NAME  the media player's audio output (as the player's --aout)\n"
    "  --screenshot FILE    writes a PNG of the window to FILE once the page has loaded\n";

// The resource folder when none is given: the installed one beside the program, else ./resources.
std::filesystem::path defaultResources() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path installed = self.parent_path().parent_path() / "share" / "tovi" / "resources";
    if (std::filesystem::is_directory(installed, error)) return installed;
  }
  return std::filesystem::absolute("resources", error);
}

gboolean quitNow(gpointer /*data*/) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  tovi::platform::raiseOpenFilesLimit();  // each WebSocket client is a socket
  tovi::host::AppOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if ((argument == "--resources" || argument == "--audio-output" || argument == "--page-calls") &&
        i + 1 == argc) {
      std::cerr << "tovi: " << argument << " needs a value\n" << kUsage;
      return 2;
    }
    if (argument == "--resources") {
      options.resources = std::filesystem::absolute(argv[++i]);
    } else if (argument == "--audio-output") {
      tovi::platform::setPlayerCommandLineOptions({"--aout=" + std::string(argv[++i])});
    } else if (argument == "--screenshot") {
      options.screenshot = std::filesystem::absolute(argv[++i]);
    } else if (argument == "--page-calls") {
      // Forces the form of page calls, for tests: "preferred" or "fallback".
      const std::string_view form = argv[++i];
      options.callForm =
          form == "fallback" ? tovi::host::PageCallForm::fallback : tovi::host::PageCallForm::preferred;
    } else {
      std::cerr << "tovi: unknown option '" << argument << "'\n" << kUsage;
      return 2;
    }
  }
  if (options.resources.empty()) options.resources = defaultResources();
  tovi::app::useContentLayoutWithMedia(options);

  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "tovi: cannot open the display\n";
    return 1;
  }
  g_unix_signal_add(SIGINT, quitNow, nullptr);
  g_unix_signal_add(SIGTERM, quitNow, nullptr);

  // Lives to the end of the process: workers may still be running script work when the loop ends.
  auto* app = new tovi::host::AppDelegate(std::move(options));
  if (!app->applicationWillFinishLaunching()) {
    std::fflush(nullptr);
    _exit(1);
  }
  app->applicationDidFinishLaunching();
  gtk_main();
  // Workers blocked in a wait for the main thread would never be joined: leave without tearing down.
  std::fflush(nullptr);
  _exit(0);
}
