#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "host/websocket/ws_server.h"
#include "interpreter/interpretation.h"
#include "interpreter/script_runner.h"
#include "layout/headless_layout_window.h"
#include "library/headless_host.h"
#include "library/native_globals.h"
#include "platform/media_player.h"
#include "platform/run_loop_main_queue.h"
#include "tools/command.h"

#ifdef TOVI_SCRIPT_MEDIA
#include "media/libvlc_media_global.h"
#include "platform/recording_video_view.h"
#endif

namespace tovi::tools {

namespace {

// The resource folder when none is given: the installed one beside the program, else ./resources.
std::filesystem::path defaultResources() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path installed = self.parent_path().parent_path() / "share" / "tovi" / "resources";
    if (std::filesystem::is_directory(installed, error)) return installed;
  }
  return "resources";
}

void writeWholeLine(std::ostream& stream, std::string_view prefix, std::string_view line) {
  std::string whole;
  whole.reserve(prefix.size() + line.size() + 1);
  whole.append(prefix).append(line).push_back('\n');
  stream.write(whole.data(), static_cast<std::streamsize>(whole.size()));
  stream.flush();
}

// "WIDTHxHEIGHT" with positive finite numbers.
bool parseWindowSize(const std::string& text, double& width, double& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  auto [widthEnd, widthError] = std::from_chars(begin, begin + x, width);
  if (widthError != std::errc() || widthEnd != begin + x) return false;
  auto [heightEnd, heightError] = std::from_chars(begin + x + 1, end, height);
  if (heightError != std::errc() || heightEnd != end) return false;
  return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

}  // namespace

int runRun(const CommandContext& context) {
  interpreter::RunOptions options;
  bool resourcesGiven = false;
  std::vector<std::string> picks;
  std::optional<std::pair<double, double>> windowSize;
  bool printViews = false;
  for (std::size_t i = 0; i < context.args.size(); ++i) {
    const std::string& argument = context.args[i];
    if (argument == "--resources" || argument == "--timeout") {
      if (i + 1 == context.args.size()) return usageError(context.err, "run: " + argument + " needs a value");
      const std::string& value = context.args[++i];
      if (argument == "--resources") {
        options.resources = value;
        resourcesGiven = true;
      } else {
        double seconds = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (error != std::errc() || end != value.data() + value.size() || seconds <= 0) {
          return usageError(context.err, "run: --timeout needs a number of seconds, not '" + value + "'");
        }
        options.timeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
      }
    } else if (argument == "--audio-output") {
      if (i + 1 == context.args.size()) return usageError(context.err, "run: --audio-output needs a name");
      platform::setPlayerCommandLineOptions({"--aout=" + context.args[++i]});
    } else if (argument == "--window") {
      if (i + 1 == context.args.size()) return usageError(context.err, "run: --window needs WIDTHxHEIGHT");
      double width = 0;
      double height = 0;
      if (!parseWindowSize(context.args[++i], width, height)) {
        return usageError(context.err, "run: --window needs WIDTHxHEIGHT, not '" + context.args[i] + "'");
      }
      windowSize = std::make_pair(width, height);
    } else if (argument == "--views") {
      printViews = true;
    } else if (argument == "--pick") {
      if (i + 1 == context.args.size()) return usageError(context.err, "run: --pick needs a path");
      picks.push_back(context.args[++i]);
    } else if (argument.starts_with("--")) {
      return usageError(context.err, "run: unknown option '" + argument + "'");
    } else {
      options.files.emplace_back(argument);
    }
  }
  if (!resourcesGiven) options.resources = defaultResources();
  if (printViews && !windowSize) return usageError(context.err, "run: --views needs --window");

  std::ostream& out = context.out;
  std::ostream& err = context.err;
  // Each line goes out whole and at once: a program that crashes later keeps every line it wrote, even
  // when the output is a pipe, and lines from different workers never interleave.
  options.logSink = [&out](std::string_view line) { writeWholeLine(out, "", line); };
  options.diagnosticSink = [&err](std::string_view line) { writeWholeLine(err, "tovi-script: ", line); };
  // The native library, with a host that has no window; its desktop reads the resource folder and
  // answers the open panels with the --pick paths, and "set_ws_server" starts real servers (the run
  // stays busy while one listens; "quit_application" closes it).
  const library::HostServices host =
      library::HeadlessHost::services({.resourceFolder = options.resources.string(),
                                       .picks = std::move(picks),
                                       .webSocketServers = std::make_shared<host::WSServers>(),
                                       .diagnosticSink = options.diagnosticSink});
  options.nativeGlobals = library::nativeGlobals(host);
  // The content layout of the --window window, read on the main thread by the media tabs.
  auto contentLayout = std::make_shared<std::shared_ptr<layout::ContentLayout>>();
#ifdef TOVI_SCRIPT_MEDIA
  // "media" makes tabs playing through libvlc into headless video views (--audio-output picks the sound).
  media::publishLibvlcMedia(
      options.nativeGlobals,
      {.desktop = host.desktop,
       .wrapVideoView = [](platform::MainQueue& mainQueue,
                           std::shared_ptr<platform::View> treeView) -> std::shared_ptr<platform::VideoView> {
         return platform::RecordingVideoView::create(mainQueue, std::move(treeView));
       },
       .window = host.window,
       .contentLayout = [contentLayout] { return *contentLayout; }});
#endif
  // As the app does: the databases open once the program is loaded, before it starts.
  // With --window: a headless window whose content layout the program reaches through "get_layout",
  // made on the main thread before the program starts and gone before the main queue ends.
  std::unique_ptr<layout::HeadlessLayoutWindow> window;
  options.beforeStart = [&window, windowSize, contentLayout](interpreter::PHPInterpretation& interpretation) {
    library::publishDatabases(interpretation);
    if (!windowSize) return;
    auto* mainQueue = dynamic_cast<platform::RunLoopMainQueue*>(interpretation.mainQueue());
    if (mainQueue == nullptr) return;
    window =
        std::make_unique<layout::HeadlessLayoutWindow>(*mainQueue, windowSize->first, windowSize->second);
    window->attach(values::Ref<interpreter::PHPInterpretation>(&interpretation));
    *contentLayout = window->layout();
  };
  options.afterEnd = [&window, &out, printViews,
                      contentLayout](interpreter::PHPInterpretation& interpretation) {
    if (!window) return;
    if (printViews) {
      const std::string tree = window->describeViews();
      out.write(tree.data(), static_cast<std::streamsize>(tree.size()));
      out.flush();
    }
    interpretation.setMainLayoutItem(nullptr);
    contentLayout->reset();
    window.reset();
  };

  const interpreter::RunOutcome outcome = interpreter::runScriptProgram(options);
  out.flush();
  switch (outcome.status) {
    case interpreter::RunStatus::completed:
      return kExitOk;
    case interpreter::RunStatus::timedOut:
      err << "tovi-script: run: timed out; the program was still running" << std::endl;
      // Workers are still running script work: leave without tearing anything down.
      _exit(kExitUsage);
    case interpreter::RunStatus::loadFailed:
    case interpreter::RunStatus::notCompleted:
      err << "tovi-script: run: " << outcome.message << '\n';
      return kExitFailure;
  }
  return kExitFailure;
}

}  // namespace tovi::tools
