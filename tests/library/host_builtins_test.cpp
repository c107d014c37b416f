// The built-ins that reach the window, the page and the WebSocket server ask the host, with what the
// script gave them; the headless host of tovi-script answers as a host without those would.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "interpreter/interpretation.h"
#include "library/included_objects.h"
#include "library/text_encodings.h"
#include "script_run.h"

namespace tovi::library::testing {
namespace {

// Records every host call as one line of text, so tests compare the whole sequence of calls
// together with their arguments.
class RecordingHost final : public WindowHost, public PageHost, public WebSocketServers {
 public:
  explicit RecordingHost(std::u16string layout = u"the layout") : layout_(std::move(layout)) {}
  // Fills the first three entries with this same object and the fourth with nullptr; the
  // shared_ptr keeps the host alive as long as the services hold it.
  HostServices services(const std::shared_ptr<RecordingHost>& self) { return {self, self, self, nullptr}; }

  struct Server final : WebSocketServerHandle {
    // Holds a reference to its host, so the host must outlive every handle it returned.
    Server(RecordingHost& host, std::string address) : host(host), address(std::move(address)) {}
    // Closing records the same address that start recorded, so tests can pair the two.
    void close() override { host.record("close " + address); }
    RecordingHost& host;
    std::string address;
  };

  values::Value getLayout(interpreter::PHPInterpretation&) override {
    record("get_layout");
    return values::Value::text(layout_);
  }
  void enterFullscreen(interpreter::PHPInterpretation&) override { record("enter_fullscreen"); }
  void quitApplication(interpreter::PHPInterpretation&) override { record("quit_application"); }
  void send(interpreter::PHPInterpretation&, const std::string& name, const values::PlainData& data,
            values::Ref<values::PHPScriptFunction> callback) override {
    // A missing callback adds nothing, so "send plain [3]" shows a send without one.
    record("send " + name + " " + values::writeCompactJson(data) + (callback ? " with callback" : ""));
  }
  void sendResult(interpreter::PHPInterpretation&, const std::string& pageScript) override {
    record("send_result " + pageScript);
  }
  std::shared_ptr<WebSocketServerHandle> startWebSocketServer(
      interpreter::PHPInterpretation&, const std::string& host, double port,
      values::Ref<values::PHPScriptFunction> callback) override {
    // port arrives as a double; the cast drops the fraction, so 8099 prints as "8099", not
    // "8099.000000".
    const std::string address = host + ":" + std::to_string(static_cast<int>(port));
    record("start " + address + (callback ? " with callback" : ""));
    return std::make_shared<Server>(*this, address);
  }

  // record and calls both lock mutex_, so a run on another thread can record while the test reads;
  // calls returns a copy taken under the lock.
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  const std::u16string layout_;
  // Mutable so that the const calls() can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

TEST(HostBuiltins, AskTheHostWithTheScriptsValues) {
  auto host = std::make_shared<RecordingHost>();
  const ScriptRun run = runScript("host_calls", R"(
$object->log($object->get_layout());
$object->log($object->enter_fullscreen());
$object->send('show', ['a' => 1, 'list' => [1, 'two']], function($answer) { return 1; });
$object->send('plain', [3]);
$object->send_result('50% done & more');
$object->log($object->set_ws_server('127.0.0.1', '8099', function($event) { return 1; }));
$object->log($object->set_ws_server('0.0.0.0', 9000, function($event) { return 1; }));
$object->quit_application();
)",
                                  host->services(host));
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  // get_layout logs the host's layout, enter_fullscreen and each set_ws_server log 1, and send and
  // send_result log nothing.
  EXPECT_EQ(run.lines, (std::vector<std::string>{"the layout", "1", "1", "1"}));
  // send_result percent-encodes the text before base64: '%' becomes %25 and each space %20 while
  // '&' stays, so "50% done & more" becomes "50%25%20done%20&%20more".
  const std::string page = "app.receive_messages('" + base64Encode("50%25%20done%20&%20more") + "');";
  // The string port '8099' reaches the host as the number 8099, and the second set_ws_server
  // closes the first server before starting its own.
  EXPECT_EQ(host->calls(),
            (std::vector<std::string>{
                "get_layout", "enter_fullscreen", R"(send show {"a":1,"list":[1,"two"]} with callback)",
                "send plain [3]", "send_result " + page, "start 127.0.0.1:8099 with callback",
                "close 127.0.0.1:8099", "start 0.0.0.0:9000 with callback", "quit_application"}));
}

TEST(HostBuiltins, EachInterpretationAsksItsOwnHost) {
  // Two interpretations at once in one process, as the app after "reload_app" or tests side by side.
  const std::string program = R"(
$object->log($object->get_layout());
$object->send('hello', [1]);
$object->set_ws_server('127.0.0.1', 8099, function($event) { return 1; });
)";
  auto first = std::make_shared<RecordingHost>(u"first layout");
  auto second = std::make_shared<RecordingHost>(u"second layout");
  ScriptRun firstRun;
  ScriptRun secondRun;
  // The second interpretation runs on its own thread while the first runs here; join precedes
  // every check, so secondRun is complete when read.
  std::thread other([&] { secondRun = runScript("second_host", program, second->services(second)); });
  firstRun = runScript("first_host", program, first->services(first));
  other.join();
  EXPECT_EQ(firstRun.lines, std::vector<std::string>{"first layout"});
  EXPECT_EQ(secondRun.lines, std::vector<std::string>{"second layout"});
  // Identical call lists on both hosts, each run seeing only its own layout, show that no call
  // crossed to the other host; neither list holds a "close".
  const std::vector<std::string> calls{"get_layout", "send hello [1]", "start 127.0.0.1:8099 with callback"};
  EXPECT_EQ(first->calls(), calls);
  EXPECT_EQ(second->calls(), calls);
}

TEST(HostBuiltins, HeadlessHostLogsWhatWasAsked) {
  const ScriptRun run = runScript("headless_host", R"(
$object->log($object->get_layout() == NULL);
$object->log($object->enter_fullscreen());
$object->send('show', [1]);
$object->log($object->set_ws_server('127.0.0.1', 8099, function($event) { return 1; }));
$object->log($object->set_ws_server('127.0.0.1', 8100, function($event) { return 1; }));
)");
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  // The headless host has no layout, so get_layout() == NULL logs 1; enter_fullscreen and both
  // set_ws_server calls still log 1.
  EXPECT_EQ(run.lines, (std::vector<std::string>{"1", "1", "1", "1"}));
  EXPECT_TRUE(anyContains(run.diagnostics, "host: get_layout"));
  EXPECT_TRUE(anyContains(run.diagnostics, "host: send show [1]"));
  // Starting on 8100 closes the server on 8099, which the headless host reports as a diagnostic.
  EXPECT_TRUE(anyContains(run.diagnostics, "host: close the WebSocket server on 127.0.0.1:8099"));
}

TEST(HostBuiltins, AppPropertiesStayWithTheInterpretation) {
  values::PlainData properties;
  interpreter::RunOptions options;
  // afterEnd runs once the program has ended, while the interpretation still exists, so the
  // properties are copied out here.
  options.afterEnd = [&](interpreter::PHPInterpretation& interpretation) {
    auto* core = dynamic_cast<PHPIncludedObjects*>(interpretation.mainObjectItem());
    // ASSERT inside the lambda returns only from the lambda, leaving properties unset.
    ASSERT_NE(core, nullptr);
    properties = core->appProperties();
  };
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "tovi-library-app-properties.php";
  // The file has a fixed name in the temp directory and is overwritten on each run.
  std::ofstream(path) << R"(
$object->set_app_property('volume', 7);
$object->set_app_property('window', ['w' => 800, 'full' => 1]);
$object->set_app_property('volume', 8);
)";
  const ScriptRun run = runScriptFile(path, {}, options);
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  // Setting "volume" again replaces 7 by 8 but keeps its first place, ahead of "window".
  EXPECT_EQ(values::writeCompactJson(properties), R"({"volume":8,"window":{"w":800,"full":1}})");
}

}  // namespace
}  // namespace tovi::library::testing
