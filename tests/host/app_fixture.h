#pragma once
// Running the application in the test process: a copy of the fixture resource folder (scripts and a
// page that records every call it gets in `seen`), an AppDelegate on the display of the test command,
// and helpers that turn the GLib main loop until something has happened.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/app_delegate.h"

namespace tovi::host::testing {

using Json = nlohmann::json;

// Opens the display of the test command once (throws without one).
void ensureGtk();
// Turns the main loop until `done` holds or `seconds` have passed; returns whether it holds.
bool pumpUntil(const std::function<bool()>& done, double seconds = 20);
// Turns the main loop for a while.
void pumpFor(double seconds);

// A copy of the fixture folder with the placeholders of app.php filled in.
struct FixtureSettings {
  int version = 1;
  int work = 10;  // loop rounds the main script runs before it finishes
  int port = 0;   // 0: a free port
  std::string indexing = "0";
};
std::filesystem::path makeResources(const FixtureSettings& settings, std::filesystem::path folder = {});
void writeAppScript(const std::filesystem::path& folder, const FixtureSettings& settings);
int freePort();
// The X window id of the app's main window, for xdotool and wmctrl.
std::string windowId(AppDelegate& app);

class RunningApp {
 public:
  explicit RunningApp(const FixtureSettings& settings = {}, std::optional<PageCallForm> form = {});
  ~RunningApp();

  AppDelegate& app() { return *app_; }
  const std::filesystem::path& resources() const { return resources_; }

  std::vector<std::string> lines() const;
  bool hasLine(const std::string& line) const;
  int countLines(const std::string& line) const;
  bool waitForLine(const std::string& line, int count = 1, double seconds = 20);
  // The index of the first line equal to `line`, or -1.
  int lineIndex(const std::string& line) const;

  // Runs JavaScript in the page and gives its result as text.
  std::string evaluate(const std::string& script);
  // Posts a message as the page does.
  void post(const Json& message);
  // What the page has recorded.
  Json seen();
  // The entries of `seen` whose first item is `kind`.
  std::vector<Json> seenOf(const std::string& kind);
  bool terminateAsked() const { return terminateAsked_; }

 private:
  std::filesystem::path resources_;
  std::unique_ptr<AppDelegate> app_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  bool terminateAsked_ = false;
};

}  // namespace tovi::host::testing
