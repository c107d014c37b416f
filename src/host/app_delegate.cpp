/*
 * Runs the GTK application around the script interpretation: it makes the message bridge and web
 * view and parses the program, then builds the main window with its content layout and web view,
 * starts the program and loads the output page when the run finishes. Script calls from workers
 * reach it through Host, which posts each to the main queue and checks there that the delegate
 * still exists; CurrentServers lets only the current interpretation start a WebSocket server. A
 * restart parses a new program, moves layout, host and servers to it, and disposes of the old
 * interpretation once its monitor is idle, with a generation counter making replaced runs finish
 * for nothing. applicationWillFinishLaunching must come before applicationDidFinishLaunching,
 * which uses what the first one made.
 */
#include "host/app_delegate.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "frontend/program_loader.h"
#include "host/app_log.h"
#include "host/gtk_desktop_host.h"
#include "host/main_web_view.h"
#include "host/raw_pointer_motion.h"
#include "host/websocket/ws_server.h"
#include "interpreter/calls.h"
#include "interpreter/native_binding.h"
#include "library/included_objects.h"
#include "library/native_globals.h"
#include "values/operators.h"

namespace tovi::host {

using interpreter::PHPInterpretation;
using values::PlainData;
using values::Ref;
using values::Value;

namespace {

constexpr const char* kWindowTitle = "Dezar Udedez";
constexpr int kMinimumSize = 300;
constexpr int kContentWidth = 1040;
constexpr int kContentHeight = 1480;
constexpr const char* kExtraWindowTitle = "Tovi Dezar Udedez";
constexpr int kExtraMinimumSize = 100;
constexpr int kExtraContentSize = 350;
// The web view's top offset and the header bar's requested height share this value.
constexpr double kWebViewTop = 25;  // the header bar's strip stays free
constexpr auto kTickInterval = std::chrono::milliseconds(500);
// With ticks every 500 ms, controls stay shown for up to about three ticks after the pointer last
// moved.
constexpr auto kControlsShownFor = std::chrono::milliseconds(1500);
constexpr auto kSettleLayoutAfter = std::chrono::milliseconds(700);
constexpr auto kIdleCheckInterval = std::chrono::milliseconds(250);
constexpr auto kScreenshotAfter = std::chrono::milliseconds(800);

// Applies to header bars with the class makeWindow adds, so the strip over the content has no
// visible background or border.
constexpr const char* kHeaderCss =
    "headerbar.tovi-strip { background: transparent; background-image: none; box-shadow: none; border: none;"
    " min-height: 0; padding: 0 4px; }";

// Gives a null Ref when the main object is not a PHPIncludedObjects; every caller checks it.
Ref<library::PHPIncludedObjects> includedObjects(PHPInterpretation& interpretation) {
  return Ref<library::PHPIncludedObjects>(
      dynamic_cast<library::PHPIncludedObjects*>(interpretation.mainObjectItem()));
}

// A truth value as the scripts see it.
bool propertyIsTrue(const PlainData& properties, const char* name) {
  // A non-object or a missing property counts as false; otherwise the value is turned into script
  // objects and judged by the scripts' truth rules.
  if (!properties.is_object() || !properties.contains(name)) return false;
  return values::truthValue(values::makeIntoObjects(properties.at(name)));
}

}  // namespace

// The scripts' window and page interfaces. Calls arrive on workers; each posts its work to the main
// thread and never waits. The delegate may be gone (tests end), so the posts check it there.
class AppDelegate::Host final : public library::WindowHost, public library::PageHost {
 public:
  // app_ is a plain pointer; the delegate's destructor clears it through detach before anything
  // else.
  Host(platform::MainQueue& mainQueue, AppDelegate* app) : mainQueue_(mainQueue), app_(app) {}

  void detach() {
    std::lock_guard lock(mutex_);
    app_ = nullptr;
  }

  void setLayoutItem(Value item) {
    std::lock_guard lock(mutex_);
    layoutItem_ = std::move(item);
  }

  // Locked because scripts read the layout from workers while the main thread may set it during a
  // restart.
  Value getLayout(PHPInterpretation& /*interpretation*/) override {
    std::lock_guard lock(mutex_);
    return layoutItem_;
  }

  void enterFullscreen(PHPInterpretation& /*interpretation*/) override {
    onMain([](AppDelegate& app) { app.toggleFullScreen(); });
  }

  void quitApplication(PHPInterpretation& /*interpretation*/) override {
    onMain([](AppDelegate& app) {
      // Quitting from a script passes the same check as closing the window, so indexing in
      // progress shows a warning instead.
      if (app.applicationShouldTerminate()) app.options_.terminate();
    });
  }

  bool addNewWindow(PHPInterpretation& /*interpretation*/, std::shared_ptr<platform::View> view) override {
    onMain([view = std::move(view)](AppDelegate& app) mutable { app.addNewWindow(std::move(view)); });
    // Reports success at once; the window itself is made later on the main thread.
    return true;
  }

  void send(PHPInterpretation& /*interpretation*/, const std::string& name, const PlainData& data,
            Ref<values::PHPScriptFunction> callback) override {
    // The script callback is only invoked when one was given.
    onMain([name, data, callback = std::move(callback)](AppDelegate& app) mutable {
      app.wkMessages().sendMessage(name, data, [callback = std::move(callback)] {
        if (callback) interpreter::callCallback(callback, {});
      });
    });
  }

  void sendResult(PHPInterpretation& /*interpretation*/, const std::string& pageScript) override {
    onMain([pageScript](AppDelegate& app) { app.wkMessages().evaluate(pageScript); });
  }

  // Posts `work` to the main thread, where it runs if the delegate is still there.
  template <typename Work>
  void onMain(Work work) {
    // The captured self keeps the Host alive until the posted work has run, even after the
    // delegate has released host_.
    mainQueue_.post([this, self = selfRef(), work = std::move(work)]() mutable {
      AppDelegate* app = nullptr;
      {
        std::lock_guard lock(mutex_);
        // The pointer is read under the lock but work runs without it: restartApp calls
        // setLayoutItem, which takes the same mutex.
        app = app_;
      }
      if (app) work(*app);
    });
  }

  // The constructor of AppDelegate sets this right after creating the Host; without it selfRef
  // gives an empty pointer.
  void setSelf(std::weak_ptr<Host> self) { self_ = std::move(self); }

 private:
  std::shared_ptr<Host> selfRef() const { return self_.lock(); }

  platform::MainQueue& mainQueue_;
  std::weak_ptr<Host> self_;
  std::mutex mutex_;
  // -- protected by mutex_
  AppDelegate* app_;
  // The script null text until applicationDidFinishLaunching hands over the layout item.
  Value layoutItem_ = interpreter::nullText();
};

// "set_ws_server" of a program that a restart has replaced (still finishing its run) starts nothing:
// the port belongs to the current program.
class AppDelegate::CurrentServers final : public library::WebSocketServers {
 public:
  explicit CurrentServers(std::shared_ptr<library::WebSocketServers> servers)
      : servers_(std::move(servers)) {}

  void setCurrent(const PHPInterpretation* interpretation) { current_.store(interpretation); }

  std::shared_ptr<library::WebSocketServerHandle> startWebSocketServer(
      PHPInterpretation& interpretation, const std::string& host, double port,
      Ref<values::PHPScriptFunction> callback) override {
    // Only the interpretation last passed to setCurrent gets a real server; any other gets a
    // diagnostic, its callback with 0 and a handle whose close does nothing.
    if (current_.load() == &interpretation) {
      return servers_->startWebSocketServer(interpretation, host, port, std::move(callback));
    }
    interpretation.diagnostic("set_ws_server: this program was replaced by a restart; no server is started");
    if (callback) interpreter::callCallback(callback, {PlainData(0)});
    return std::make_shared<NoServer>();
  }

 private:
  struct NoServer final : library::WebSocketServerHandle {
    void close() override {}
  };
  const std::shared_ptr<library::WebSocketServers> servers_;
  // Atomic because the main thread sets it while script calls on workers read it.
  std::atomic<const PHPInterpretation*> current_{nullptr};
};

AppDelegate::AppDelegate(AppOptions options) : options_(std::move(options)) {
  if (!options_.logSink) options_.logSink = appLog;
  if (!options_.terminate) options_.terminate = [] { gtk_main_quit(); };
  // The Host serves as both window and page host, and its weak self must be set before any call
  // posts work.
  host_ = std::make_shared<Host>(mainQueue_, this);
  host_->setSelf(host_);
  services_.window = host_;
  services_.page = host_;
  servers_ = std::make_shared<CurrentServers>(std::make_shared<WSServers>());
  services_.webSocketServers = servers_;
  services_.desktop =
      std::make_shared<GtkDesktopHost>(options_.resources.string(), [this] { return window_; });
  lastMotion_ = std::chrono::steady_clock::now();
}

AppDelegate::~AppDelegate() {
  // Detached first, so work still queued from scripts finds no delegate and does nothing.
  host_->detach();
  viewTimer_.cancel();
  rawMotion_.reset();
  // Puts back a handler without this delegate, since onEvent holds a pointer to it.
  gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
  if (wkMessages_) {
    // Messages are stopped and the bridge's queue passes a barrier before the web view is taken
    // from it.
    wkMessages_->setPrevent(true);
    wkMessages_->queue().barrierAndWait();
    wkMessages_->setWebView(nullptr);
  }
  if (mainInterpretation_) {
    if (Ref<library::PHPIncludedObjects> object = includedObjects(*mainInterpretation_)) {
      object->replaceWebSocketServer(nullptr);
    }
  }
  for (const std::unique_ptr<ExtraWindow>& extra : extraWindows_) {
    if (extra->view && extra->view->superview() == extra->content.get()) extra->view->removeFromSuperview();
    gtk_widget_destroy(GTK_WIDGET(extra->window));
  }
  extraWindows_.clear();
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void AppDelegate::log(std::string_view line) const {
  options_.logSink(line);
}

bool AppDelegate::applicationWillFinishLaunching() {
  // An explicit call form in the options wins; otherwise the preferred form when the web view
  // supports function calls.
  const PageCallForm form = options_.callForm.value_or(
      MainWebView::supportsFunctionCalls() ? PageCallForm::preferred : PageCallForm::fallback);
  wkMessages_ = std::make_unique<WKMessages>(mainQueue_, form, options_.logSink);
  // Made first, so that the web process starts while the scripts are parsed.
  mainWeb_ = std::make_unique<MainWebView>(
      [this](std::optional<std::string> body) { wkMessages_->receive(std::move(body)); });
  mainWeb_->startWebProcess();
  return loadAppStart();
}

bool AppDelegate::loadAppStart() {
  // Each interpretation gets its own monitor, kept until that interpretation is disposed.
  auto monitor = std::make_shared<platform::ActivityMonitor>();
  std::vector<interpreter::NativeGlobal> globals = library::nativeGlobals(services_);
  if (options_.adjustGlobals) options_.adjustGlobals(globals, services_);
  Ref<PHPInterpretation> interpretation = PHPInterpretation::create({.monitor = monitor.get(),
                                                                     .mainQueue = &mainQueue_,
                                                                     .logSink = options_.logSink,
                                                                     .diagnosticSink = options_.logSink,
                                                                     .nativeGlobals = std::move(globals)});
  auto program = frontend::loadProgram(options_.resources, interpretation->messagesQueue());
  if (!program) {
    log(program.error());
    // On failure no member changes, so during a restart the running program stays; the unused
    // interpretation is disposed once idle.
    disposeWhenIdle(interpretation, monitor);
    return false;
  }
  std::shared_ptr<frontend::ProgramTree> tree = std::move(*program);
  for (const std::string& warning : tree->warnings) interpretation->diagnostic(warning);
  const frontend::ProgramTree* files = tree.get();
  // The ScriptProgram holds the shared tree, so the raw pointer captured for source positions
  // points into a tree that lives with it.
  interpretation->setItemsMain(
      interpreter::ScriptProgram{{&tree->root}, {tree}, [files](const frontend::ParseNode& node) {
                                   return sourcePosition(*files, node);
                                 }});
  // From here set_ws_server calls of the new interpretation are accepted and those of the previous
  // one refused.
  servers_->setCurrent(interpretation.get());
  mainInterpretation_ = std::move(interpretation);
  monitor_ = std::move(monitor);
  return true;
}

GtkWindow* AppDelegate::makeWindow(const WindowSettings& settings, std::shared_ptr<platform::View>& content) {
  // A centred window, its header bar over the top strip and a main visual filling it.
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_title(window, settings.title);
  GdkGeometry hints{};
  hints.min_width = settings.minimumSize;
  hints.min_height = settings.minimumSize;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_default_size(window, settings.width, settings.height);
  // An empty title bar: the window draws its own frame and the header bar lies over the content.
  GtkWidget* emptyTitlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  // A zero-height title bar widget, so the window shows no title bar of its own.
  gtk_widget_set_size_request(emptyTitlebar, -1, 0);
  gtk_window_set_titlebar(window, emptyTitlebar);

  GtkWidget* overlay = gtk_overlay_new();
  content = views_.makeBox();
  // The content starts at the window's default size, e.g. 1040 by 1480 for the main window.
  content->setFrame({0, 0, static_cast<double>(settings.width), static_cast<double>(settings.height)});
  gtk_container_add(GTK_CONTAINER(overlay), platform::GtkViewSystem::widgetOf(*content));
  GtkWidget* headerBar = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(headerBar), TRUE);
  gtk_header_bar_set_custom_title(GTK_HEADER_BAR(headerBar), gtk_label_new(""));
  gtk_style_context_add_class(gtk_widget_get_style_context(headerBar), "tovi-strip");
  // Aligned to the top with height kWebViewTop, the header bar lies over the content's top strip.
  gtk_widget_set_valign(headerBar, GTK_ALIGN_START);
  gtk_widget_set_size_request(headerBar, -1, static_cast<int>(kWebViewTop));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), headerBar);
  gtk_container_add(GTK_CONTAINER(window), overlay);
  gtk_widget_show_all(overlay);
  content->setAutoresizingMask(platform::kFlexibleWidth | platform::kFlexibleHeight);

  // The handlers both kinds of window share: resizing and full screen act on the main content.
  gtk_widget_add_events(GTK_WIDGET(window), GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK);
  // Every window gets these handlers with the delegate as data, so they act on the main window and
  // its layout.
  g_signal_connect(window, "window-state-event", G_CALLBACK(onWindowState), this);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(onActive), this);
  g_signal_connect(window, "size-allocate", G_CALLBACK(onSizeAllocate), this);
  g_signal_connect(window, "button-press-event", G_CALLBACK(onButtonPress), this);
  return window;
}

void AppDelegate::configureWindow() {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kHeaderCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  // 1-2: the main window and its main visual.
  window_ = makeWindow({kWindowTitle, kMinimumSize, kContentWidth, kContentHeight}, mainContentView_);
  g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
  // Every event of the process passes here first: pointer motion anywhere in our windows.
  gdk_event_handler_set(onEvent, this, nullptr);
  // And anywhere else on the screen, where the display tells.
  rawMotion_ = std::make_unique<RawPointerMotion>([this] { pointerMoved(); });
}

// Posted even when already on the main thread, so the window is built on a later pass of the loop;
// a null view is ignored there while the script still gets 1.
Value AppDelegate::addNewWindow(std::shared_ptr<platform::View> view) {
  mainQueue_.post([this, view = std::move(view)] {
    if (!view) return;
    auto extra = std::make_unique<ExtraWindow>();
    extra->app = this;
    extra->view = view;
    extra->window = makeWindow({kExtraWindowTitle, kExtraMinimumSize, kExtraContentSize, kExtraContentSize},
                               extra->content);
    // The ExtraWindow address stays valid after its unique_ptr moves into extraWindows_, so it can
    // be the signal's data.
    g_signal_connect(extra->window, "delete-event", G_CALLBACK(onExtraDelete), extra.get());
    // The view leaves any previous parent before it joins this window's content.
    view->removeFromSuperview();
    extra->content->addSubview(view);
    view->setAutoresizingMask(platform::kFlexibleWidth | platform::kFlexibleHeight);
    const platform::Rect bounds = extra->content->frame();
    view->setFrame({0, 0, bounds.width, bounds.height});
    gtk_widget_show(GTK_WIDGET(extra->window));
    gtk_window_present(extra->window);
    extraWindows_.push_back(std::move(extra));
  });
  return Value::number(1);
}

WebViewAssigner AppDelegate::webViewAssigner() {
  return [this](PHPInterpretation& interpretation, std::shared_ptr<platform::View> host, double number) {
    return assignScriptWebView(interpretation, views_, std::move(host), options_.resources, number);
  };
}

std::vector<GtkWindow*> AppDelegate::extraWindows() const {
  std::vector<GtkWindow*> windows;
  for (const std::unique_ptr<ExtraWindow>& extra : extraWindows_) windows.push_back(extra->window);
  return windows;
}

gboolean AppDelegate::onExtraDelete(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer data) {
  auto* extra = static_cast<ExtraWindow*>(data);
  // GTK destroys what a window holds; the view belongs to its owner (a media tab), so it leaves first.
  if (extra->view && extra->view->superview() == extra->content.get()) extra->view->removeFromSuperview();
  // Copied before the erase, which destroys the ExtraWindow that extra points to.
  AppDelegate* app = extra->app;
  GtkWindow* window = extra->window;
  std::erase_if(app->extraWindows_,
                [extra](const std::unique_ptr<ExtraWindow>& item) { return item.get() == extra; });
  gtk_widget_destroy(GTK_WIDGET(window));
  // TRUE stops the default close handling; the window is destroyed here instead.
  return TRUE;
}

void AppDelegate::applicationDidFinishLaunching() {
  // Makes window_ and mainContentView_, which the steps below use.
  configureWindow();
  // 3-5: the web view with its bridge, 25 below the top, filling the rest.
  wkMessages_->setInterpretation(mainInterpretation_);
  mainWeb_->setLoadFinished([this](const std::string& uri) { pageLoaded(uri); });
  webView_ = views_.makeWeb();
  platform::GtkViewSystem::hostWidget(*webView_, mainWeb_->widget());
  const platform::Rect bounds = mainContentView_->frame();
  // With content 1040 by 1480, the web view gets 0, 25, 1040, 1455.
  webView_->setFrame({0, kWebViewTop, bounds.width, bounds.height - kWebViewTop});
  wkMessages_->setWebView(mainWeb_.get());
  webView_->setAutoresizingMask(platform::kFlexibleWidth | platform::kFlexibleRight |
                                platform::kFlexibleHeight | platform::kFlexibleBottom);
  // 6-8: the content layout, the web view on top, the layout item handed to the interpretation.
  mainContentLayout_ = options_.makeLayout ? options_.makeLayout(views_, mainQueue_) : makeStandInLayout();
  mainContentLayout_->setWebViewAssigner(webViewAssigner());
  mainContentLayout_->start(*mainInterpretation_, mainContentView_, webView_);
  mainContentView_->addSubview(webView_);
  host_->setLayoutItem(mainContentLayout_->mainLayoutItem());
  // 9: the program.
  continueLoad();
  // 10-12: the window shown, the web view focused, the layout settled once the window has its size.
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
  mainWeb_->focus();
  mainContentLayout_->setWebViewAbove();
  // One run after 700 ms, when the window has its size.
  mainQueue_.startTimer(kSettleLayoutAfter, platform::TimerRepeat::once, [this] {
    if (mainContentLayout_) mainContentLayout_->recalculateLayout(mainContentView_->frame());
  });
}

void AppDelegate::continueLoad() {
  PHPInterpretation& interpretation = *mainInterpretation_;
  // Set again here because restartApp comes through this method with a new interpretation.
  wkMessages_->setInterpretation(mainInterpretation_);
  library::publishDatabases(interpretation);
  if (values::PHPScriptObject* object = interpretation.mainObjectItem()) {
    std::weak_ptr<Host> host = host_;
    // The function holds the Host only weakly, so a call after the delegate is gone does nothing;
    // the restart itself runs on the main thread.
    interpreter::defineNativeFunction(
        *object, u"reload_app",
        [host](const values::ValueList& /*values*/, values::PHPScriptFunction& function) {
          if (PHPInterpretation* owner = interpreter::interpretationOf(function))
            owner->writeLogLine("restart app");
          if (std::shared_ptr<Host> strong = host.lock()) {
            strong->onMain([](AppDelegate& app) { app.restartApp(); });
          }
          return Value();
        });
  }
  // Each start gets a new number, which its finish callback carries to mainRunFinished.
  const std::uint64_t generation = ++generation_;
  interpretation.start([this, host = std::weak_ptr<Host>(host_), generation] {
    if (std::shared_ptr<Host> strong = host.lock()) {
      strong->onMain([generation](AppDelegate& app) { app.mainRunFinished(generation); });
    }
  });
}

void AppDelegate::mainRunFinished(std::uint64_t generation) {
  // A run that a later restart replaced completes for nothing.
  if (generation != generation_) return;
  // Page messages, stopped during a restart, flow again once the run is done.
  wkMessages_->setPrevent(false);
  const std::filesystem::path page = options_.resources / "index_output.html";
  log("load page " + page.string());
  mainWeb_->loadFile(page.string());
  ++pageLoads_;
  // Any earlier tick timer is cancelled first, so restarts never leave two ticking.
  viewTimer_.cancel();
  viewTimer_ = mainQueue_.startTimer(kTickInterval, platform::TimerRepeat::repeating, [this] { tick(); });
}

void AppDelegate::restartApp() {
  wkMessages_->setPrevent(true);
  viewTimer_.cancel();
  viewTimer_ = platform::Timer();
  // Kept before loadAppStart, which replaces the members when the new program parses.
  Ref<PHPInterpretation> previous = mainInterpretation_;
  std::shared_ptr<platform::ActivityMonitor> previousMonitor = monitor_;
  if (!loadAppStart()) {
    // The running program stays: the page keeps talking to it.
    log("restart app: the scripts do not parse; the running program stays");
    wkMessages_->setPrevent(false);
    viewTimer_ = mainQueue_.startTimer(kTickInterval, platform::TimerRepeat::repeating, [this] { tick(); });
    return;
  }
  // The old program's server lets go of its port before the new program asks for it.
  if (Ref<library::PHPIncludedObjects> object = includedObjects(*previous))
    object->replaceWebSocketServer(nullptr);
  // The layout moves to the new interpretation before the host hands out its item and the program
  // starts.
  mainContentLayout_->setInterpretation(*mainInterpretation_);
  host_->setLayoutItem(mainContentLayout_->mainLayoutItem());
  continueLoad();
  // The old interpretation lives on until its monitor reports idle.
  disposeWhenIdle(std::move(previous), std::move(previousMonitor));
}

void AppDelegate::disposeWhenIdle(Ref<PHPInterpretation> interpretation,
                                  std::shared_ptr<platform::ActivityMonitor> monitor) {
  // The timer lives in a shared pointer its own callback holds, so it repeats every 250 ms until
  // the monitor is idle; then the callback cancels it, disposes of the interpretation and drops
  // both references.
  auto timer = std::make_shared<platform::Timer>();
  *timer = mainQueue_.startTimer(kIdleCheckInterval, platform::TimerRepeat::repeating,
                                 [interpretation, monitor, timer]() mutable {
                                   if (!monitor->isIdle()) return;
                                   timer->cancel();
                                   interpretation->dispose();
                                   interpretation = nullptr;
                                   timer.reset();
                                 });
}

void AppDelegate::pageLoaded(const std::string& uri) {
  // Internal pages such as about:blank are neither logged nor photographed.
  if (uri.starts_with("about:")) return;
  log("page loaded: " + uri);
  // A screenshot is taken only when the options name a file.
  if (options_.screenshot.empty()) return;
  // Painting follows the load; give it a moment.
  mainQueue_.startTimer(kScreenshotAfter, platform::TimerRepeat::once, [this] { writeScreenshot(); });
}

void AppDelegate::writeScreenshot() {
  GdkWindow* gdkWindow = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  // Without a window or its GdkWindow there is no pixbuf, and the log says the window has no
  // pixels.
  GdkPixbuf* pixbuf = gdkWindow ? gdk_pixbuf_get_from_window(gdkWindow, 0, 0, gdk_window_get_width(gdkWindow),
                                                             gdk_window_get_height(gdkWindow))
                                : nullptr;
  GError* error = nullptr;
  if (pixbuf && gdk_pixbuf_save(pixbuf, options_.screenshot.c_str(), "png", &error, nullptr)) {
    log("screenshot written to " + options_.screenshot.string());
  } else {
    log("screenshot not written to " + options_.screenshot.string() + ": " +
        (error ? error->message : "the window has no pixels"));
  }
  g_clear_error(&error);
  if (pixbuf) g_object_unref(pixbuf);
}

// Returns false while the scripts report indexing in progress, after asking the page to show its
// quit warning; any other state allows quitting.
bool AppDelegate::applicationShouldTerminate() {
  PlainData properties = PlainData::object();
  if (mainInterpretation_) {
    if (Ref<library::PHPIncludedObjects> object = includedObjects(*mainInterpretation_)) {
      properties = object->appProperties();
    }
  }
  if (propertyIsTrue(properties, "indexing_in_progress")) {
    wkMessages_->sendMessage("app.main_settings.quit_warning(data)", PlainData{{"data", 1}}, {});
    return false;
  }
  return true;
}

void AppDelegate::toggleFullScreen() {
  if (!window_) return;
  // fullScreen_ is not changed here; it follows the window-state event through fullScreenChanged.
  if (fullScreen_) {
    gtk_window_unfullscreen(window_);
  } else {
    gtk_window_fullscreen(window_);
  }
}

void AppDelegate::fullScreenChanged(bool fullScreen) {
  // Repeated reports of the same state change nothing, so the page hears each change once.
  if (fullScreen == fullScreen_) return;
  fullScreen_ = fullScreen;
  wkMessages_->evaluate(fullScreen ? "app.fullscreen();" : "app.exit_fullscreen();");
  if (mainContentLayout_) mainContentLayout_->setFullScreen(fullScreen);
}

bool AppDelegate::anyWindowActive() const {
  // Only the main window counts, not extra windows.
  return window_ && gtk_window_is_active(window_);
}

void AppDelegate::tick() {
  ++ticks_;
  // Every tick gives the web view the window's focus back.
  if (window_ && mainWeb_) gtk_window_set_focus(window_, mainWeb_->widget());
  const bool key = anyWindowActive();
  const auto idle = std::chrono::steady_clock::now() - lastMotion_;
  // Controls show while the main window is active and the pointer moved within 1.5 s; otherwise
  // they hide, with argument 1 when the window is inactive.
  if (idle <= kControlsShownFor && key) {
    wkMessages_->evaluate("app.controls.display_controls();");
    return;
  }
  wkMessages_->evaluate(key ? "app.controls.hide_controls();" : "app.controls.hide_controls(1);");
  // The cursor hides once per idle spell in full screen; cursorHidden_ stops repeats and
  // pointerMoved brings it back.
  if (key && fullScreen_ && !cursorHidden_) {
    if (GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_))) {
      GdkCursor* blank = gdk_cursor_new_from_name(gdk_window_get_display(gdkWindow), "none");
      // Every child window of ours too, so the web view's own cursor does not show through.
      gdk_window_set_cursor(gdkWindow, blank);
      if (GdkWindow* webWindow = gtk_widget_get_window(mainWeb_->widget()))
        gdk_window_set_cursor(webWindow, blank);
      if (blank) g_object_unref(blank);
      cursorHidden_ = true;
    }
  }
}

void AppDelegate::pointerMoved() {
  lastMotion_ = std::chrono::steady_clock::now();
  // Cursors are reset only when tick hid them.
  if (!cursorHidden_) return;
  cursorHidden_ = false;
  if (GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_)))
    gdk_window_set_cursor(gdkWindow, nullptr);
  if (GdkWindow* webWindow = gtk_widget_get_window(mainWeb_->widget()))
    gdk_window_set_cursor(webWindow, nullptr);
}

gboolean AppDelegate::onDelete(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
  auto* app = static_cast<AppDelegate*>(self);
  if (app->applicationShouldTerminate()) app->options_.terminate();
  return TRUE;  // the window stays until the loop ends
}

gboolean AppDelegate::onWindowState(GtkWidget* /*widget*/, GdkEventWindowState* event, gpointer self) {
  // Only changes of the full-screen bit matter; other state changes are ignored.
  if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
    static_cast<AppDelegate*>(self)->fullScreenChanged(
        (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  }
  // FALSE lets other handlers see the event too.
  return FALSE;
}

void AppDelegate::onActive(GObject* /*window*/, GParamSpec* /*spec*/, gpointer self) {
  auto* app = static_cast<AppDelegate*>(self);
  if (app->anyWindowActive() && app->mainWeb_) app->mainWeb_->focus();
}

void AppDelegate::onSizeAllocate(GtkWidget* /*widget*/, GdkRectangle* /*allocation*/, gpointer self) {
  auto* app = static_cast<AppDelegate*>(self);
  // Counts every allocation, whether or not a layout exists yet.
  ++app->layoutRecalculations_;
  if (app->mainContentLayout_) app->mainContentLayout_->recalculateLayout(app->mainContentView_->frame());
}

gboolean AppDelegate::onButtonPress(GtkWidget* /*widget*/, GdkEventButton* /*event*/, gpointer self) {
  auto* app = static_cast<AppDelegate*>(self);
  if (app->mainWeb_) app->mainWeb_->focus();
  // FALSE lets the press go on to the widget under the pointer.
  return FALSE;
}

void AppDelegate::onEvent(GdkEvent* event, gpointer self) {
  if (event->type == GDK_MOTION_NOTIFY) static_cast<AppDelegate*>(self)->pointerMoved();
  // Every event still goes to GTK's normal handling after motion has been noted.
  gtk_main_do_event(event);
}

}  // namespace tovi::host
