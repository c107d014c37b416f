#pragma once
// AppDelegate: the application around the script program. It creates the interpretation and parses
// the script files, builds the main window (a transparent header bar over the top strip, the main
// visual, the main web view with its bridge), runs the main script and, once it has finished, loads
// the page and starts the control-visibility tick. It answers the window built-ins ("get_layout",
// "enter_fullscreen", "quit_application"), the page built-ins ("send", "send_result") and
// "reload_app", which restarts the script program in the same window and web view.
//
//   AppDelegate app({.resources = "resources"});
//   if (!app.applicationWillFinishLaunching()) return 1;   // the scripts do not parse
//   app.applicationDidFinishLaunching();
//   gtk_main();
//
// Main thread only, except the host interfaces, which scripts call on workers and which post to the
// main thread without waiting.

#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/assign_web_view.h"
#include "host/main_layout.h"
#include "host/wk_messages.h"
#include "interpreter/interpretation.h"
#include "interpreter/native_global.h"
#include "library/host_services.h"
#include "platform/activity_monitor.h"
#include "platform/glib_main_queue.h"
#include "platform/gtk/gtk_views.h"
#include "platform/timer.h"

namespace tovi::host {

class MainWebView;
class RawPointerMotion;

struct AppOptions {
  std::filesystem::path resources;
  // Forces a form of page calls (tests run one page in both); default: preferred where supported.
  std::optional<PageCallForm> callForm;
  // Where the app's log lines go; default: GLib's structured log.
  std::function<void(std::string_view line)> logSink;
  // Called when the application terminates (default: gtk_main_quit).
  std::function<void()> terminate;
  // Where to write a PNG of the window once the page has loaded (`tovi --screenshot`); empty: none.
  std::filesystem::path screenshot;
  // Makes the layout of the window's content (the app gives the content layout); default: the
  // stand-in, the web view alone.
  std::function<std::unique_ptr<MainLayout>(platform::ViewSystem& views, platform::MainQueue& mainQueue)>
      makeLayout;
  // Adjusts the native globals each new interpretation is created with (the app publishes "media").
  std::function<void(std::vector<interpreter::NativeGlobal>& globals, const library::HostServices& services)>
      adjustGlobals;
};

class AppDelegate {
 public:
  explicit AppDelegate(AppOptions options);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // Creates the web view (its web process starts while the scripts are parsed), the interpretation
  // and parses the scripts; false (with the diagnostic in the log) when they do not parse.
  bool applicationWillFinishLaunching();
  // Start-up steps 1-12: window, main visual, web view and bridge, layout, the main script; the
  // window is shown at step 10.
  void applicationDidFinishLaunching();

  // The termination check: refused (and the page warned) while the program reports indexing.
  bool applicationShouldTerminate();
  // Restarts the script program: new interpretation and parse, same window, web view and layout.
  void restartApp();
  void toggleFullScreen();
  // Shows `view` in a new extra window, built on the main thread after the call has returned; the
  // number 1 at once. Closing the window takes the view out first (its owner keeps it) and never
  // ends the application. Any thread.
  values::Value addNewWindow(std::shared_ptr<platform::View> view);
  // Makes script web views in boxes of this app's views, with its resource folder (for layout items).
  WebViewAssigner webViewAssigner();

  // ---- For tests and tools ----
  GtkWindow* window() const { return window_; }
  MainWebView& mainWeb() const { return *mainWeb_; }
  WKMessages& wkMessages() { return *wkMessages_; }
  platform::View& mainContentView() const { return *mainContentView_; }
  platform::GtkViewSystem& views() { return views_; }
  values::Ref<interpreter::PHPInterpretation> mainInterpretation() const { return mainInterpretation_; }
  // Page loads started (one per completed run of the main script).
  int pageLoads() const { return pageLoads_; }
  int tickCount() const { return ticks_; }
  bool cursorHidden() const { return cursorHidden_; }
  bool isFullScreen() const { return fullScreen_; }
  // Layout recalculations run for a window's change of size (the main window's and extra windows').
  int layoutRecalculations() const { return layoutRecalculations_; }
  // The extra windows open now, oldest first.
  std::vector<GtkWindow*> extraWindows() const;

  class Host;  // the host interfaces of the scripts
  class CurrentServers;

 private:
  struct WindowSettings {
    const char* title;
    int minimumSize;
    int width;
    int height;
  };
  struct ExtraWindow {
    AppDelegate* app = nullptr;
    GtkWindow* window = nullptr;
    std::shared_ptr<platform::View> content;  // its main visual, without web view
    std::shared_ptr<platform::View> view;
  };

  bool loadAppStart();
  GtkWindow* makeWindow(const WindowSettings& settings, std::shared_ptr<platform::View>& content);
  void continueLoad();
  void configureWindow();
  void mainRunFinished(std::uint64_t generation);
  void tick();
  void pointerMoved();
  bool anyWindowActive() const;
  void fullScreenChanged(bool fullScreen);
  void disposeWhenIdle(values::Ref<interpreter::PHPInterpretation> interpretation,
                       std::shared_ptr<platform::ActivityMonitor> monitor);
  void log(std::string_view line) const;
  void pageLoaded(const std::string& uri);
  void writeScreenshot();

  static gboolean onExtraDelete(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean onDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean onWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static void onActive(GObject* window, GParamSpec* spec, gpointer self);
  static void onSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
  static gboolean onButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static void onEvent(GdkEvent* event, gpointer self);

  AppOptions options_;
  platform::GlibMainQueue mainQueue_;
  platform::GtkViewSystem views_;
  library::HostServices services_;
  std::shared_ptr<Host> host_;
  std::shared_ptr<CurrentServers> servers_;

  values::Ref<interpreter::PHPInterpretation> mainInterpretation_;
  std::shared_ptr<platform::ActivityMonitor> monitor_;  // the current interpretation's
  std::uint64_t generation_ = 0;                        // runs started; only the current one completes
  std::unique_ptr<WKMessages> wkMessages_;
  std::unique_ptr<MainWebView> mainWeb_;
  std::shared_ptr<platform::View> mainContentView_;
  std::shared_ptr<platform::View> webView_;
  std::unique_ptr<MainLayout> mainContentLayout_;
  GtkWindow* window_ = nullptr;
  platform::Timer viewTimer_;
  std::unique_ptr<RawPointerMotion> rawMotion_;  // motion outside our windows too

  std::chrono::steady_clock::time_point lastMotion_;
  bool cursorHidden_ = false;
  bool fullScreen_ = false;
  int pageLoads_ = 0;
  int ticks_ = 0;
  int layoutRecalculations_ = 0;
  std::vector<std::unique_ptr<ExtraWindow>> extraWindows_;
};

}  // namespace tovi::host
