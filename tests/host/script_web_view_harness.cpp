/*
 * Runs one PHP program against a real script web view in a test GTK window, and records the
 * program's log and diagnostic lines for tests to read. The constructor builds the window, a root
 * box and an autoresizing host box for the click view. It takes the click view's web view and
 * creates an interpretation whose "web_view" global wraps that web view in a script object. run()
 * loads a single program file, starts it, and sets the finished flag through the main queue. Both
 * sinks append under mutex_, which every reader also takes. The destructor disposes the program,
 * waits for the web view to be released, then destroys the window and the temporary folder.
 */
#include "script_web_view_harness.h"

#include <fstream>

#include "app_fixture.h"
#include "frontend/program_loader.h"
#include "host/click_view.h"
#include "host/php_web_view.h"
#include "library/headless_host.h"
#include "library/native_globals.h"

namespace tovi::host::testing {

ScriptWebViewHarness::ScriptWebViewHarness(std::filesystem::path resources, int width, int height) {
  ensureGtk();
  // The process id and the monotonic time make the folder unique, so harnesses never share a
  // program.php.
  folder_ = std::filesystem::temp_directory_path() / ("tovi-web-view-program-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(g_get_monotonic_time()));
  std::filesystem::create_directories(folder_);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(window_, width, height);
  root_ = views_.makeBox();
  root_->setFrame({0, 0, static_cast<double>(width), static_cast<double>(height)});
  gtk_container_add(GTK_CONTAINER(window_), platform::GtkViewSystem::widgetOf(*root_));
  host_ = views_.makeBox();
  host_->setFrame({0, 0, static_cast<double>(width), static_cast<double>(height)});
  // The host box follows size changes of the root box, and the click view is placed inside it.
  host_->setAutoresizingMask(platform::kFlexibleWidth | platform::kFlexibleHeight);
  root_->addSubview(host_);
  gtk_widget_show_all(GTK_WIDGET(window_));

  ClickView click(views_, host_, resources);
  // Handed over to the object once, so that only the object keeps the web view.
  auto pending = std::make_shared<std::shared_ptr<ScriptWebView>>(click.assignWebView(0));
  // web_ only observes the web view; the destructor waits for it to expire.
  web_ = *pending;

  monitor_ = std::make_shared<platform::ActivityMonitor>();
  auto globals = library::nativeGlobals(library::HeadlessHost::services());
  // The "web_view" global moves the held web view out into the new script object.
  globals.push_back({"web_view", [pending, resources](interpreter::PHPInterpretation& interpretation) {
                       return values::Ref<values::PHPScriptObject>(
                           PHPWebView::make(interpretation, std::move(*pending), resources).get());
                     }});
  // The interpretation reports activity to monitor_ and posts main-thread work to mainQueue_.
  interpretation_ = interpreter::PHPInterpretation::create({.monitor = monitor_.get(),
                                                            .mainQueue = &mainQueue_,
                                                            .logSink =
                                                                [this](std::string_view line) {
                                                                  std::lock_guard lock(mutex_);
                                                                  lines_.emplace_back(line);
                                                                },
                                                            .diagnosticSink =
                                                                [this](std::string_view line) {
                                                                  std::lock_guard lock(mutex_);
                                                                  diagnostics_.emplace_back(line);
                                                                },
                                                            .nativeGlobals = std::move(globals)});
}

void ScriptWebViewHarness::disposeProgram() {
  if (!interpretation_) return;
  // Waits up to 10 seconds for the program's queued work to go idle, and disposes it even if it
  // never does. Because interpretation_ is cleared afterwards, a second call returns at once.
  pumpUntil([this] { return monitor_->isIdle(); }, 10);
  interpretation_->dispose();
  interpretation_ = nullptr;
}

ScriptWebViewHarness::~ScriptWebViewHarness() {
  disposeProgram();
  // The wait lasts at most 5 seconds.
  pumpUntil([this] { return web_.expired(); }, 5);  // the release of the web view, posted by its object
  // window_ is null here if destroyWindow already ran.
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(folder_, error);
}

bool ScriptWebViewHarness::run(const std::string& program) {
  const std::filesystem::path file = folder_ / "program.php";
  // Every run overwrites the same program.php in the harness folder.
  std::ofstream(file) << program;
  auto tree = frontend::loadProgramFiles({file}, interpretation_->messagesQueue());
  // A program that does not parse is not started; the loader's message becomes a diagnostic and
  // run returns false.
  if (!tree) {
    std::lock_guard lock(mutex_);
    diagnostics_.push_back(tree.error());
    return false;
  }
  std::shared_ptr<frontend::ProgramTree> loaded = std::move(*tree);
  // loaded stays alive inside the ScriptProgram, which keeps the raw pointer in the position
  // lambda valid for as long as the program exists.
  const frontend::ProgramTree* files = loaded.get();
  interpretation_->setItemsMain(
      interpreter::ScriptProgram{{&loaded->root}, {loaded}, [files](const frontend::ParseNode& node) {
                                   return sourcePosition(*files, node);
                                 }});
  // The completion callback may run off the main thread, so it posts to mainQueue_ and the flag is
  // set only when the main queue runs that task.
  interpretation_->start([finished = finished_, this] { mainQueue_.post([finished] { *finished = true; }); });
  return true;
}

bool ScriptWebViewHarness::finished() const {
  // The flag turns true only after the main queue has run the posted task.
  return *finished_;
}

std::vector<std::string> ScriptWebViewHarness::lines() const {
  // Returns a copy taken under the lock, so a caller can iterate it while the sinks keep
  // appending.
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> ScriptWebViewHarness::diagnostics() const {
  std::lock_guard lock(mutex_);
  return diagnostics_;
}

bool ScriptWebViewHarness::hasLine(const std::string& line) const {
  std::lock_guard lock(mutex_);
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

bool ScriptWebViewHarness::waitForLine(const std::string& line, double seconds) {
  // Keeps pumping the main loop while waiting, which is what delivers the program's queued work.
  return pumpUntil([&] { return hasLine(line); }, seconds);
}

bool ScriptWebViewHarness::hasDiagnosticContaining(const std::string& part) const {
  std::lock_guard lock(mutex_);
  return std::any_of(diagnostics_.begin(), diagnostics_.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

void ScriptWebViewHarness::destroyWindow() {
  // Calling it again does nothing, and the destructor then skips destroying the window.
  if (!window_) return;
  gtk_widget_destroy(GTK_WIDGET(window_));
  window_ = nullptr;
}

}  // namespace tovi::host::testing
