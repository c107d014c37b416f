// Script web views driven by a fixture program through "$web_view": page messages reach the callback
// of the first "init_messages", the start-up script runs before the page in every frame, "evaluate"
// passes plain data as named arguments, zoom, loads by request and by resource name, and a view that
// is gone.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "app_fixture.h"
#include "host/assign_web_view.h"
#include "host/php_web_view.h"
#include "script_web_view_harness.h"

namespace tovi::host::testing {
namespace {

// Fixture pages used as they are by cases that change no files; cases that remove or add files
// work on a PagesCopy instead.
const std::filesystem::path kPages = std::filesystem::path(TOVI_TEST_DATA_DIR) / "web_views";

// Replaces each occurrence of `from`, resuming the search after the inserted text, so a `to` that
// itself contains `from` is not rescanned. Example: replacing "{{URL}}" in "load('{{URL}}')" by a
// URL makes one substitution, and the next find starts past the URL.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A copy of the fixture pages in a folder of its own, so cases can take files away or add some
// beside it.
class PagesCopy {
 public:
  PagesCopy() {
    // The process id plus the monotonic clock keeps the folders of parallel test processes and of
    // successive cases apart.
    root_ = std::filesystem::temp_directory_path() / ("tovi-web-view-pages-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(g_get_monotonic_time()));
    std::filesystem::create_directories(root_);
    // The pages go into root/resources, which leaves root itself free for files placed beside the
    // resource folder, as the '../x' case needs.
    std::filesystem::copy(kPages, folder());
  }
  ~PagesCopy() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }
  std::filesystem::path root() const { return root_; }
  std::filesystem::path folder() const { return root_ / "resources"; }

 private:
  std::filesystem::path root_;
};

// Serves `body` as HTML to every request on a loopback port, until destroyed.
class PageServer {
 public:
  explicit PageServer(std::string body) : body_(std::move(body)) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind lets the kernel choose a free loopback port; getsockname
    // below reads back which one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    // The chosen port in host byte order, used to build the case URL.
    port_ = ntohs(address.sin_port);
    ::listen(socket_, 8);
    // Accepting runs on its own thread, so a blocking accept never holds up the test thread.
    thread_ = std::thread([this] { serve(); });
  }
  ~PageServer() {
    // stop_ is set first; shutdown then makes the blocked accept fail, serve returns, and join
    // completes.
    stop_ = true;
    ::shutdown(socket_, SHUT_RDWR);
    ::close(socket_);
    thread_.join();
  }
  int port() const { return port_; }
  int requests() const { return requests_; }

 private:
  void serve() {
    while (!stop_) {
      // Blocks until a client connects; after the destructor's shutdown it fails and the loop
      // ends.
      const int client = ::accept(socket_, nullptr, nullptr);
      if (client < 0) return;
      char buffer[4096];
      (void)::recv(client, buffer, sizeof buffer, 0);
      ++requests_;
      // Content-Length and Connection: close tell the client where the body ends; the socket is
      // closed right after.
      const std::string response =
          "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
          std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
      (void)::send(client, response.data(), response.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  std::string body_;
  int socket_ = -1;
  int port_ = 0;
  // Set by the destructor on the test thread and read by the serving thread.
  std::atomic<bool> stop_{false};
  // Counted on the serving thread and read from the test thread through requests().
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// Reads the whole file as text; used to serve over HTTP the same page the file: case loads from
// disk.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool anyLineStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.starts_with(prefix); });
}

// The second init_messages returns NULL and its callback never fires; a posted body that is not a
// map yields only a diagnostic.
TEST(ScriptWebView, TheFirstCallbackGetsEveryMapPostedAndOtherBodiesAreDropped) {
  ScriptWebViewHarness harness(kPages);
  ASSERT_TRUE(harness.run(R"(
$web_view->init_messages(function($m) {
  $object->log('first ' . $object->toJSON($m));
});
$object->log('second init ' . $web_view->init_messages(function($m) {
  $object->log('second ' . $object->toJSON($m));
}));
$object->log('load ' . $web_view->load_file('posts'));
)"));
  ASSERT_TRUE(harness.waitForLine(R"(first {"kind":"done"})"));
  // Extra time after the awaited line lets any stray late line, such as one from the second
  // callback, arrive before the exact comparison.
  pumpFor(0.3);
  // Each posted map is its own callback chain: they may finish in either order.
  std::vector<std::string> lines = harness.lines();
  // Once sorted, the expected order is fixed: first {"k" sorts before first {"kind" because the
  // quote character comes before 'i'.
  std::sort(lines.begin(), lines.end());
  const std::vector<std::string> expected = {R"(first {"k":[1,1]})", R"(first {"kind":"done"})", "load NULL",
                                             "second init NULL"};
  EXPECT_EQ(lines, expected) << "the list keeps the number and the boolean as script values give them";
  EXPECT_FALSE(anyLineStartsWith(lines, "second {"));
  EXPECT_TRUE(harness.hasDiagnosticContaining("dropped: the body is not a map"));
}

TEST(ScriptWebView, TheStartUpScriptRunsBeforeThePageInEveryFrame) {
  struct Case {
    const char* name;
    const char* removed;  // a resource taken away, or nothing
    std::vector<std::string> expected;
  };
  // With jquery.js gone, neither script is injected, so both frames report undefined and the
  // recorded order is empty.
  const std::vector<Case> cases = {
      {"both files, in order", nullptr, {"top function", "order jquery,jquery-ui", "frame function"}},
      {"jquery.js missing: nothing injected, the page still loads",
       "jquery.js",
       {"top undefined", "order ", "frame undefined"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case, so the removal touches neither kPages nor the other case.
    PagesCopy pages;
    if (c.removed) std::filesystem::remove(pages.folder() / c.removed);
    ScriptWebViewHarness harness(pages.folder());
    ASSERT_TRUE(harness.run(R"(
$web_view->init_messages(function($m) {
  $object->log($m['where'] . ' ' . $m['type']);
  if ($m['where'] == 'top') {
    $object->log('order ' . $m['order']);
  }
});
$web_view->load_file('frames');
)"));
    // Three lines are awaited: the top frame's type, its order, and the inner frame's type.
    ASSERT_TRUE(pumpUntil([&] { return harness.lines().size() >= 3; }))
        << ::testing::PrintToString(harness.lines());
    EXPECT_EQ(harness.lines(), c.expected);
  }
}

TEST(ScriptWebView, EvaluatePassesPlainDataAsNamedArgumentsAndZoomScalesThePage) {
  // The host box is 400 wide: at zoom 1 the page's clientWidth is 400 CSS pixels, and at zoom 2
  // each CSS pixel spans two, giving 200.
  ScriptWebViewHarness harness(kPages, 400, 300);
  ASSERT_TRUE(harness.run(R"(
$web_view->init_messages(function($m) {
  if ($m['kind'] == 'ready') {
    $object->log('one argument ' . $web_view->evaluate('window.webkit.messageHandlers.mainMessageHandler.postMessage({kind: "ran"});'));
    $values = $object->fromJSON('{"a": [1, "x"], "b": null}');
    $object->log('with arguments ' . $web_view->evaluate('window.webkit.messageHandlers.mainMessageHandler.postMessage({kind: "arguments", equal: JSON.stringify(a) === JSON.stringify([1, "x"]) && b === null ? "yes" : "no"});', 'the arguments', $values));
    $web_view->evaluate('window.webkit.messageHandlers.mainMessageHandler.postMessage({kind: "width", zoom: "1", width: String(document.documentElement.clientWidth)});', 'before');
    $web_view->set_zoom(2);
    $web_view->evaluate('window.webkit.messageHandlers.mainMessageHandler.postMessage({kind: "width", zoom: "2", width: String(document.documentElement.clientWidth)});', 'after');
  }
  if ($m['kind'] == 'ran') {
    $object->log('ran');
  }
  if ($m['kind'] == 'arguments') {
    $object->log('page sees them equal: ' . $m['equal']);
  }
  if ($m['kind'] == 'width') {
    $object->log('width at zoom ' . $m['zoom'] . ': ' . $m['width']);
  }
});
$web_view->load_file('probe');
)"));
  ASSERT_TRUE(harness.waitForLine("width at zoom 2: 200")) << ::testing::PrintToString(harness.lines());
  pumpFor(0.3);
  EXPECT_TRUE(harness.hasLine("one argument NULL"));
  // evaluate with arguments returns 1, and its second argument is the label that shows up in the
  // completion diagnostic checked below.
  EXPECT_TRUE(harness.hasLine("with arguments 1"));
  EXPECT_TRUE(harness.hasLine("page sees them equal: yes"));
  EXPECT_TRUE(harness.hasLine("width at zoom 1: 400"));
  EXPECT_FALSE(harness.hasLine("ran")) << "a call with one argument runs nothing";
  EXPECT_TRUE(harness.hasDiagnosticContaining("evaluate the arguments completed"));
}

TEST(ScriptWebView, LoadRequestLoadsFileAndLoopbackHttpPages) {
  // The server must exist before the case list, which embeds its chosen port.
  PageServer server(readFile(kPages / "loaded.html"));
  // The GLib-allocated URI is copied into the Case string, so it can be freed as soon as the list
  // is built.
  char* fileUrl = g_filename_to_uri((kPages / "loaded.html").c_str(), nullptr, nullptr);
  struct Case {
    std::string url;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {fileUrl, "loaded file:"},
      {"http://127.0.0.1:" + std::to_string(server.port()) + "/loaded.html", "loaded http:"},
  };
  g_free(fileUrl);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // A fresh harness per URL keeps one load's messages out of the other case.
    ScriptWebViewHarness harness(kPages);
    // {{URL}} in the program text is replaced by the case's URL before it runs.
    ASSERT_TRUE(harness.run(replaceAll(R"(
$web_view->init_messages(function($m) {
  $object->log('loaded ' . $m['protocol']);
});
$object->log('request ' . $web_view->load_request('{{URL}}'));
$object->log('current ' . $web_view->get_current_url());
)",
                                       "{{URL}}", c.url)));
    ASSERT_TRUE(harness.waitForLine(c.expected)) << ::testing::PrintToString(harness.lines());
    // load_request and get_current_url both log NULL right away; the page's own message arrives
    // later.
    EXPECT_TRUE(harness.hasLine("request NULL"));
    EXPECT_TRUE(harness.hasLine("current NULL"));
  }
  // At least one request shows the http case really reached the loopback server.
  EXPECT_GE(server.requests(), 1);
}

TEST(ScriptWebView, LoadFileKeepsToResourceNamesInsideTheFolder) {
  PagesCopy pages;
  // A page beside the resource folder that would say so if it were ever loaded.
  std::ofstream(pages.root() / "x.html")
      << "<script>window.webkit.messageHandlers.mainMessageHandler.postMessage({kind: 'escaped'});</script>";
  // a/b.html exists, yet nothing is loaded (the URI stays null below), so a name with a separator
  // is refused even when the file is there.
  std::filesystem::create_directories(pages.folder() / "a");
  std::ofstream(pages.folder() / "a" / "b.html") << "<p>inside a folder</p>";
  ScriptWebViewHarness harness(pages.folder());
  ASSERT_TRUE(harness.run(R"(
$web_view->init_messages(function($m) {
  $object->log('page ' . $m['kind']);
});
$object->log('parent ' . $web_view->load_file('../x'));
$object->log('separator ' . $web_view->load_file('a/b'));
$object->log('missing ' . $web_view->load_file('nosuch'));
$object->log('empty ' . $web_view->load_file(''));
)"));
  // finished() turns true once the program is done; the extra half second gives any load that did
  // start time to post.
  ASSERT_TRUE(pumpUntil([&] { return harness.finished(); }));
  pumpFor(0.5);
  for (const char* line : {"parent NULL", "separator NULL", "missing NULL", "empty NULL"}) {
    EXPECT_TRUE(harness.hasLine(line)) << line;
  }
  EXPECT_FALSE(harness.hasLine("page escaped"));
  // A null URI means none of the four calls started a load.
  EXPECT_EQ(webkit_web_view_get_uri(harness.web()->webView()), nullptr) << "nothing was loaded";
  EXPECT_TRUE(harness.hasDiagnosticContaining("'../x' is not a resource name"));
  EXPECT_TRUE(harness.hasDiagnosticContaining("no resource"));
}

TEST(ScriptWebView, CallsAfterTheWindowClosedDoNothingAndReturn) {
  ScriptWebViewHarness harness(kPages);
  // Destroyed before the program runs, so every call meets a gone view; web() still yields the
  // object, but alive() reports false.
  harness.destroyWindow();
  EXPECT_FALSE(harness.web()->alive());
  ASSERT_TRUE(harness.run(R"(
$object->log('init ' . $web_view->init_messages(function($m) {
  $object->log('message');
}));
$object->log('load ' . $web_view->load_file('probe'));
$object->log('request ' . $web_view->load_request('about:blank'));
$object->log('evaluate ' . $web_view->evaluate('1;', 'late'));
$object->log('zoom ' . $web_view->set_zoom(2));
$object->log('done');
)"));
  ASSERT_TRUE(harness.waitForLine("done"));
  pumpFor(0.3);
  // evaluate still returns 1 with the view gone, while the other calls return NULL; the callback
  // is never called, so no 'message' line appears.
  const std::vector<std::string> expected = {"init NULL",  "load NULL", "request NULL",
                                             "evaluate 1", "zoom NULL", "done"};
  EXPECT_EQ(harness.lines(), expected);
  // Each of the five calls leaves its own "<name>: the web view is gone" diagnostic.
  for (const char* what : {"init_messages", "load_file", "load_request", "evaluate", "set_zoom"}) {
    EXPECT_TRUE(harness.hasDiagnosticContaining(std::string(what) + ": the web view is gone")) << what;
  }
}

TEST(ScriptWebView, AssignedFromAWorkerTheViewFillsItsBoxAndFollowsItsSize) {
  ensureGtk();
  // The interpretation is given this main queue through its options; it runs work on the thread
  // that pumps the GLib loop.
  platform::GlibMainQueue mainQueue;
  platform::GtkViewSystem views;
  interpreter::InterpretationOptions options;
  options.mainQueue = &mainQueue;
  values::Ref<interpreter::PHPInterpretation> interpretation =
      interpreter::PHPInterpretation::create(options);
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  std::shared_ptr<platform::View> root = views.makeBox();
  root->setFrame({0, 0, 500, 400});
  gtk_container_add(GTK_CONTAINER(window), platform::GtkViewSystem::widgetOf(*root));
  std::shared_ptr<platform::View> box = views.makeBox();
  // The box sits at (20,30) in the root; the web view inside must take only the box's bounds, with
  // origin zero.
  box->setFrame({20, 30, 300, 200});
  root->addSubview(box);
  gtk_widget_show_all(GTK_WIDGET(window));

  values::Value object;
  std::atomic<bool> done{false};
  // The assignment is made from a worker thread while the main thread keeps pumping the loop, so
  // any work the call queues on the main queue can run.
  std::thread worker([&] {
    object = assignScriptWebView(*interpretation, views, box, kPages, 7);
    done = true;
  });
  // Asserting only after join keeps the std::thread from being destroyed while still joinable.
  const bool returned = pumpUntil([&] { return done.load(); });
  worker.join();
  ASSERT_TRUE(returned);
  ASSERT_TRUE(object.isObject());
  EXPECT_NE(dynamic_cast<PHPWebView*>(object.asObject()), nullptr);
  ASSERT_EQ(box->subviews().size(), 1u);
  const std::shared_ptr<platform::View> web = box->subviews()[0];
  EXPECT_EQ(web->kind(), platform::ViewKind::web);
  EXPECT_EQ(web->frame(), (platform::Rect{0, 0, 300, 200})) << "the box's bounds";
  EXPECT_EQ(web->autoresizingMask(), platform::kFlexibleWidth | platform::kFlexibleHeight);
  // With flexible width and height, resizing the box to 360×150 resizes the web view to the same
  // bounds.
  box->setFrame({20, 30, 360, 150});
  EXPECT_EQ(web->frame(), (platform::Rect{0, 0, 360, 150}));

  // Kept by the program as a global, released when the program goes.
  interpretation->globalContext()->setVariableValue(
      values::Value::textFromUtf8("web"), object,
      {.defineInContext = true, .inputParameter = false, .overrideThis = false});
  // With the local reference dropped, the release below has to come from the interpretation
  // letting go of its global.
  object = values::Value();
  interpretation->dispose();
  // The view leaves the box once released, which can take a main-loop turn, hence pumpUntil.
  EXPECT_TRUE(pumpUntil([&] { return box->subviews().empty(); }));
  gtk_widget_destroy(GTK_WIDGET(window));
}

TEST(ScriptWebView, ReleasedWithItsObjectTheViewLeavesItsBoxAndLatePostsGoNowhere) {
  ScriptWebViewHarness harness(kPages);
  ASSERT_TRUE(harness.run(R"(
$web_view->init_messages(function($m) {
  $object->log('page ' . $m['kind']);
});
$web_view->load_file('probe');
)"));
  ASSERT_TRUE(harness.waitForLine("page ready"));
  // A weak reference observes the release without keeping the view alive.
  std::weak_ptr<ScriptWebView> web = harness.web();
  ASSERT_FALSE(web.expired());
  // A post on its way while the program goes.
  webkit_web_view_evaluate_javascript(
      web.lock()->webView(), "window.webkit.messageHandlers.mainMessageHandler.postMessage({kind: 'late'});",
      -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Disposed while the posted script is still on its way; the late message may arrive after the
  // callbacks are gone and must go nowhere.
  harness.disposeProgram();
  EXPECT_TRUE(pumpUntil([&] { return web.expired() && harness.host().subviews().empty(); }));
  // A last pump gives the late post time to arrive after the release.
  pumpFor(0.3);
}

}  // namespace
}  // namespace tovi::host::testing
