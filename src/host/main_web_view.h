#pragma once
// MainWebView: the main web view, a WebKitGTK view with a transparent background, file pages that may
// read other local files, developer extras, and the message handler "mainMessageHandler" on its user
// content manager. It takes focus. Main thread only.
//
//   MainWebView web([](std::optional<std::string> bodyJson) { ... });   // each post to the handler
//   web.loadFile("/path/index_output.html");
//   web.callFunction("app.foo(a);", {{"a", "[1]"}}, [](bool ok) { ... });

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitJavascriptResult WebKitJavascriptResult;

namespace tovi::host {

// The JSON text of a posted body, or nothing when it has none (a cycle, a function). Main thread.
std::optional<std::string> postedBodyJson(WebKitJavascriptResult* result);

// Calls an asynchronous function body in `view` with texts as named arguments; `done` (may be empty)
// runs once with whether the call completed without an error. Main thread.
void callPageFunction(WebKitWebView* view, const std::string& body,
                      const std::vector<std::pair<std::string, std::string>>& arguments,
                      std::function<void(bool completed)> done);

class MainWebView {
 public:
  // Receives the JSON text of each posted body (nothing when the body has no JSON text, such as a
  // cyclic object or a function), on the main thread.
  using MessageHandler = std::function<void(std::optional<std::string> bodyJson)>;

  explicit MainWebView(MessageHandler onMessage);
  ~MainWebView();
  MainWebView(const MainWebView&) = delete;
  MainWebView& operator=(const MainWebView&) = delete;

  GtkWidget* widget() const;
  WebKitWebView* webView() const { return view_; }

  // Loads an empty page, which starts the web process before the real page is known.
  void startWebProcess();
  // Loads a file page; the page may read the files beside it. No completion is awaited.
  void loadFile(const std::string& path);
  // Runs the script in the page; the result is ignored. `done` (optional) runs once when it has run.
  void evaluate(const std::string& script, std::function<void(bool completed)> done = {});
  // Calls an asynchronous function body with texts as named arguments; `done` runs once with whether
  // the call completed without an error.
  void callFunction(const std::string& body,
                    const std::vector<std::pair<std::string, std::string>>& arguments,
                    std::function<void(bool completed)> done);
  void focus();
  // `handler` runs on the main thread each time a page has finished loading, with its URI.
  void setLoadFinished(std::function<void(const std::string& uri)> handler);

  // Whether the web view calls asynchronous function bodies with arguments reliably (2.40 or later).
  static bool supportsFunctionCalls();

 private:
  MessageHandler onMessage_;
  std::function<void(const std::string& uri)> loadFinished_;
  WebKitWebView* view_ = nullptr;
};

}  // namespace tovi::host
