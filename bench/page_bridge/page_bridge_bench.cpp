// The page bridge: 1000 sequential echo round trips from the page (post a message, wait for the reply)
// through the app's bridge and the script program, beside a bare WebKitGTK view whose handler replies
// at once with the same call. Prints mean, median and p99 of each, and the mean over the bare one.
//
//   bench_page_bridge        (needs a display: scripts/with_display.sh bench_page_bridge)

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/app_delegate.h"
#include "host/main_web_view.h"

namespace {

// Passed to the page function as its count argument.
constexpr int kRoundTrips = 1000;

// Runs the round trips in the page and gives their durations in milliseconds.
constexpr const char* kMeasure = R"(
  const previous = app.receive_messages;
  app.receive_messages = function () {
    if (window.__resolve) { const resolve = window.__resolve; window.__resolve = null; resolve(); }
  };
  const times = [];
  for (let i = 0; i < count; i++) {
    const start = performance.now();
    await new Promise(resolve => { window.__resolve = resolve; post({kind: 'echo', value: {i: i}}); });
    times.push(performance.now() - start);
  }
  app.receive_messages = previous;
  return JSON.stringify(times);
)";

// Runs GLib main-context iterations without blocking until done holds or the deadline passes. When
// nothing was dispatched it sleeps 200 µs instead of spinning. It returns false on a timeout, and
// the callers here do not check it.
bool pumpUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Each search resumes after the inserted text, so a replacement that itself contains from is not
// expanded again; replacing "{{A}}" with "x{{A}}" ends after one pass.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::filesystem::path makeResources() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovi-bridge-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in pattern in place with a unique suffix and creates the folder.
  std::filesystem::path folder = mkdtemp(pattern.data());
  const std::filesystem::path fixture =
      std::filesystem::path(TOVI_SOURCE_DIR) / "tests" / "host" / "data" / "app";
  std::filesystem::copy(fixture, folder, std::filesystem::copy_options::recursive);
  std::ifstream in(fixture / "app.php");
  std::stringstream text;
  text << in.rdbuf();
  std::string script = text.str();
  for (auto [from, to] : {std::pair{"{{VERSION}}", "1"},
                          {"{{WORK}}", "10"},
                          {"{{PORT}}", "0"},
                          {"{{INDEXING}}", "0"},
                          {"{{WAIT_ON_MAIN}}", "0"}}) {
    script = replaceAll(script, from, to);
  }
  std::ofstream(folder / "app.php") << script;
  return folder;
}

// Runs kMeasure in the page as an async function, pumps the main loop up to 300 s for its result,
// and parses the JSON array of per-trip milliseconds. The vector is empty when the call failed or
// gave no text.
std::vector<double> measure(WebKitWebView* view) {
  struct Outcome {
    bool done = false;
    std::string json;
  } outcome;
  // Each key of this dictionary becomes an argument name of the page function, which is how count
  // reaches kMeasure.
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&builder, "{sv}", "count", g_variant_new_int32(kRoundTrips));
  webkit_web_view_call_async_javascript_function(
      view, kMeasure, -1, g_variant_builder_end(&builder), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* outcome = static_cast<Outcome*>(data);
        GError* error = nullptr;
        // The finished value belongs to the caller and is released after its text is copied.
        if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                                    result, &error)) {
          char* text = jsc_value_to_string(value);
          outcome->json = text;
          g_free(text);
          g_object_unref(value);
        } else {
          std::cerr << "page_bridge: " << (error ? error->message : "no result") << '\n';
        }
        g_clear_error(&error);
        // Set on both paths so the pump stops as soon as the call ends, with or without a result.
        outcome->done = true;
      },
      &outcome);
  pumpUntil([&] { return outcome.done; }, 300);
  std::vector<double> times;
  if (!outcome.json.empty()) times = nlohmann::json::parse(outcome.json).get<std::vector<double>>();
  return times;
}

// Takes the times by value and sorts that copy. The median is the element at size / 2 and p99 the
// element at size * 99 / 100; for 1000 trips these are indexes 500 and 990.
void print(const char* name, std::vector<double> times) {
  if (times.empty()) {
    std::printf("  %-22s no figures\n", name);
    return;
  }
  std::sort(times.begin(), times.end());
  const double mean = std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
  std::printf("  %-22s mean %.3f ms  median %.3f ms  p99 %.3f ms\n", name, mean, times[times.size() / 2],
              times[times.size() * 99 / 100]);
}

// Returns 0 for an empty list, so the difference lines still print when one side gave no figures.
double p99Of(std::vector<double> times) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[times.size() * 99 / 100];
}

// The machine's one-minute load average: the spikes of both echoes follow it.
std::string loadAverage() {
  // The first field of /proc/loadavg; "?" when nothing could be read.
  std::ifstream in("/proc/loadavg");
  std::string first;
  in >> first;
  return first.empty() ? "?" : first;
}

double meanOf(const std::vector<double>& times) {
  return times.empty() ? 0
                       : std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
}

// A bare view whose handler answers each echo at once with the app's reply call.
void bareReply(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  // The view passed when the signal was connected, so the reply goes back to the page that posted.
  auto* view = static_cast<WebKitWebView*>(data);
  char* json = jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0);
  // Parsed with exceptions off: bad JSON yields a value that is not an object and is ignored, as
  // is any message whose kind is not echo.
  nlohmann::json body = nlohmann::json::parse(json ? json : "null", nullptr, false);
  g_free(json);
  if (!body.is_object() || body.value("kind", "") != "echo") return;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  // The echoed value is serialised again and passed as the data argument; the page parses it and
  // calls app.receive_messages, which kMeasure has replaced to resolve the waiting round trip.
  g_variant_builder_add(&builder, "{sv}", "data", g_variant_new_string(body["value"].dump().c_str()));
  webkit_web_view_call_async_javascript_function(
      view, "data = JSON.parse(data);\napp.receive_messages(data);", -1, g_variant_builder_end(&builder),
      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

int main() {
  // Without a display the program prints a note and returns 0 instead of failing.
  if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) {
    std::cout << "page_bridge: needs a display (run under scripts/with_display.sh)\n";
    return 0;
  }
  const std::filesystem::path resources = makeResources();
  // Sampled before either view starts, so the two figures bracket the whole run.
  const std::string loadBefore = loadAverage();

  // The bare view first, alone.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  GtkWidget* bare = webkit_web_view_new_with_user_content_manager(manager);
  // The signal is connected before the handler is registered, so no message can arrive unhandled.
  g_signal_connect(manager, "script-message-received::mainMessageHandler", G_CALLBACK(bareReply), bare);
  webkit_user_content_manager_register_script_message_handler(manager, "mainMessageHandler");
  gtk_container_add(GTK_CONTAINER(window), bare);
  gtk_widget_show_all(window);
  char* uri = g_filename_to_uri((resources / "index_output.html").c_str(), nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(bare), uri);
  g_free(uri);
  // Waits up to 30 s for the page to finish loading before the round trips start.
  pumpUntil([&] { return !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(bare)); }, 30);
  const std::vector<double> bareTimes = measure(WEBKIT_WEB_VIEW(bare));
  // The bare window is destroyed before the app starts, so the two measurements never run side by
  // side.
  gtk_widget_destroy(window);

  // The app, logging nowhere.
  bool ready = false;
  tovi::host::AppOptions options;
  options.resources = resources;
  // Only the "page ready" line is noticed; every other log line is dropped.
  options.logSink = [&ready](std::string_view line) {
    if (line == "page ready") ready = true;
  };
  // Never deleted; the process ends through _exit.
  auto* app = new tovi::host::AppDelegate(std::move(options));
  if (!app->applicationWillFinishLaunching()) return 1;
  app->applicationDidFinishLaunching();
  // Waits up to 60 s for the page to report itself ready.
  pumpUntil([&] { return ready; }, 60);
  const std::vector<double> appTimes = measure(app->mainWeb().webView());

  std::printf("page_bridge: %d sequential echo round trips from the page (load %s before, %s after)\n",
              kRoundTrips, loadBefore.c_str(), loadAverage().c_str());
  print("bare WebKitGTK echo", bareTimes);
  print("tovi bridge", appTimes);
  // A positive difference means the bridge's round trip took longer than the bare one.
  std::printf("  tovi mean over bare    %+.3f ms\n", meanOf(appTimes) - meanOf(bareTimes));
  std::printf("  tovi p99 over bare     %+.3f ms\n", p99Of(appTimes) - p99Of(bareTimes));
  // Needed because _exit skips the flushing of stdio buffers that a normal return would do.
  std::fflush(stdout);
  std::filesystem::remove_all(resources);
  _exit(0);  // the program's workers are not torn down
}
