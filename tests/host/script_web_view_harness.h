#pragma once
// A script web view in a window of its own, wrapped in a PHPWebView and published as "$web_view" to
// a fixture program that runs in the test process on the GLib main loop (the way a layout item will
// hand one to the scripts). The program's "log" lines and diagnostics are collected.

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/script_web_view.h"
#include "interpreter/interpretation.h"
#include "platform/activity_monitor.h"
#include "platform/glib_main_queue.h"
#include "platform/gtk/gtk_views.h"

namespace tovi::host::testing {

class ScriptWebViewHarness {
 public:
  // The web view fills a `width` × `height` host box; "load_file" and the start-up script read
  // `resources`.
  explicit ScriptWebViewHarness(std::filesystem::path resources, int width = 400, int height = 300);
  ~ScriptWebViewHarness();

  // Runs the program text; false when it does not load (the reason is in the diagnostics).
  bool run(const std::string& program);
  bool finished() const;

  std::vector<std::string> lines() const;        // "log" lines
  std::vector<std::string> diagnostics() const;  // diagnostics of the run and of the bridge
  bool hasLine(const std::string& line) const;
  bool waitForLine(const std::string& line, double seconds = 20);
  bool hasDiagnosticContaining(const std::string& part) const;

  // The web view while its object lives (the harness keeps no reference of its own).
  std::shared_ptr<ScriptWebView> web() const { return web_.lock(); }
  platform::View& host() const { return *host_; }
  // Ends the program: the interpretation lets go of everything it holds, "$web_view" included.
  void disposeProgram();
  GtkWindow* window() const { return window_; }
  // Destroys the window and the web view with it, as closing it would.
  void destroyWindow();

 private:
  std::filesystem::path folder_;
  platform::GlibMainQueue mainQueue_;
  platform::GtkViewSystem views_;
  GtkWindow* window_ = nullptr;
  std::shared_ptr<platform::View> root_;
  std::shared_ptr<platform::View> host_;
  std::weak_ptr<ScriptWebView> web_;
  std::shared_ptr<platform::ActivityMonitor> monitor_;
  values::Ref<interpreter::PHPInterpretation> interpretation_;
  std::shared_ptr<bool> finished_ = std::make_shared<bool>(false);

  mutable std::mutex mutex_;
  // -- protected by mutex_
  std::vector<std::string> lines_;
  std::vector<std::string> diagnostics_;
};

}  // namespace tovi::host::testing
