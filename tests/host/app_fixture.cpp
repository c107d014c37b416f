/*
 * Runs the application inside the test process. makeResources copies the fixture folder into a
 * fresh temporary directory and fills the placeholders of app.php. RunningApp starts an
 * AppDelegate on that folder, records its log lines under a mutex and notes when it asks to
 * terminate. The pump helpers turn the GLib default main context with a deadline so that script
 * output and page JavaScript can progress while a test waits. ensureGtk must run before any widget
 * is made, and the constructor returns only once the page has logged "page ready".
 */
#include "app_fixture.h"

#include <gdk/gdkx.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "host/main_web_view.h"

namespace tovi::host::testing {

// The function-local static is initialised on the first call only. If that initialisation throws,
// it is not marked done, so the next call tries to open the display again.
void ensureGtk() {
  static const bool ready = [] {
    if (!gtk_init_check(nullptr, nullptr))
      throw std::runtime_error("no display: run the tests under scripts/with_display.sh");
    return true;
  }();
  (void)ready;
}

namespace {

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. For example, "a" with "aa" in "ab" gives "aab".
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

// Passing FALSE keeps each iteration from blocking. When nothing was dispatched, a 2 ms sleep
// avoids a busy spin. `done` is checked before the deadline, so a condition that holds at the last
// moment still returns true.
bool pumpUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void pumpFor(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The inner deadline is one second later than `until`, so the wait always ends by reaching
  // `until` and not by timing out first.
  pumpUntil([&] { return std::chrono::steady_clock::now() > until; }, seconds + 1);
}

std::string windowId(AppDelegate& app) {
  // This needs a realised window on the X11 GDK backend.
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(app.window()));
  return std::to_string(gdk_x11_window_get_xid(window));
}

// Binding loopback port 0 lets the kernel choose an unused port, which getsockname then reads
// back. The socket is closed before the number is returned.
int freePort() {
  int socketFd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
  close(socketFd);
  return ntohs(address.sin_port);
}

void writeAppScript(const std::filesystem::path& folder, const FixtureSettings& settings) {
  std::ifstream in(std::filesystem::path(TOVI_TEST_DATA_DIR) / "app" / "app.php");
  std::stringstream text;
  text << in.rdbuf();
  std::string script = text.str();
  script = replaceAll(script, "{{VERSION}}", std::to_string(settings.version));
  script = replaceAll(script, "{{WORK}}", std::to_string(settings.work));
  // A port of 0 in the settings means a port found by freePort.
  script = replaceAll(script, "{{PORT}}", std::to_string(settings.port != 0 ? settings.port : freePort()));
  script = replaceAll(script, "{{INDEXING}}", settings.indexing);
  std::ofstream(folder / "app.php") << script;
}

std::filesystem::path makeResources(const FixtureSettings& settings, std::filesystem::path folder) {
  if (folder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovi-app-XXXXXX").string();
    // mkdtemp replaces the XXXXXX with a unique name and creates the directory.
    folder = mkdtemp(pattern.data());
  }
  // overwrite_existing lets a folder passed in be refreshed. This copy brings the unfilled
  // template, which writeAppScript then overwrites.
  std::filesystem::copy(
      std::filesystem::path(TOVI_TEST_DATA_DIR) / "app", folder,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  writeAppScript(folder, settings);
  return folder;
}

RunningApp::RunningApp(const FixtureSettings& settings, std::optional<PageCallForm> form) {
  ensureGtk();
  resources_ = makeResources(settings);
  AppOptions options;
  options.resources = resources_;
  options.callForm = form;
  // Log lines are appended under mutex_, so countLines and the other readers never see the vector
  // mid-change.
  options.logSink = [this](std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  };
  options.terminate = [this] { terminateAsked_ = true; };
  app_ = std::make_unique<AppDelegate>(std::move(options));
  if (!app_->applicationWillFinishLaunching()) throw std::runtime_error("the fixture scripts do not parse");
  app_->applicationDidFinishLaunching();
  // This pumps the main loop for up to 20 seconds.
  if (!waitForLine("page ready")) throw std::runtime_error("the fixture page never said it was ready");
}

RunningApp::~RunningApp() {
  // The app is destroyed first. Pumping afterwards lets its pending main-loop callbacks run before
  // the folder is removed. The error_code overload keeps a failed removal from throwing out of the
  // destructor.
  app_.reset();
  pumpFor(0.1);
  std::error_code error;
  std::filesystem::remove_all(resources_, error);
}

std::vector<std::string> RunningApp::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool RunningApp::hasLine(const std::string& line) const {
  return countLines(line) > 0;
}

int RunningApp::countLines(const std::string& line) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

int RunningApp::lineIndex(const std::string& line) const {
  std::lock_guard lock(mutex_);
  auto at = std::find(lines_.begin(), lines_.end(), line);
  return at == lines_.end() ? -1 : static_cast<int>(at - lines_.begin());
}

// The wait ends once at least `count` log lines equal `line`.
bool RunningApp::waitForLine(const std::string& line, int count, double seconds) {
  return pumpUntil([&] { return countLines(line) >= count; }, seconds);
}

std::string RunningApp::evaluate(const std::string& script) {
  // The callback writes into this stack object. pumpUntil keeps the frame alive until `done` is
  // set.
  struct Outcome {
    bool done = false;
    std::string text;
  } outcome;
  webkit_web_view_evaluate_javascript(
      app_->mainWeb().webView(), script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* outcome = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
          char* text = jsc_value_to_string(value);
          outcome->text = text ? text : "";
          g_free(text);
          g_object_unref(value);
        } else {
          // A failed evaluation is given back as text beginning with "error: " instead of
          // throwing.
          outcome->text = std::string("error: ") + (error ? error->message : "");
        }
        g_clear_error(&error);
        outcome->done = true;
      },
      &outcome);
  if (!pumpUntil([&] { return outcome.done; }, 20))
    throw std::runtime_error("the page did not answer: " + script);
  return outcome.text;
}

void RunningApp::post(const Json& message) {
  // dump() yields a JSON literal that is also a JavaScript expression. The trailing 'posted' gives
  // the evaluation a string result.
  evaluate("post(" + message.dump() + "); 'posted'");
}

Json RunningApp::seen() {
  // If the page answers with an "error: " text, nlohmann's parse throws.
  return Json::parse(evaluate("JSON.stringify(seen)"));
}

std::vector<Json> RunningApp::seenOf(const std::string& kind) {
  std::vector<Json> entries;
  for (const Json& entry : seen()) {
    // Entries that are not non-empty arrays are skipped.
    if (entry.is_array() && !entry.empty() && entry[0] == kind) entries.push_back(entry);
  }
  return entries;
}

}  // namespace tovi::host::testing
