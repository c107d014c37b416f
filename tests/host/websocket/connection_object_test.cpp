// The connection object the scripts hold, without a socket: the order in which its callbacks are
// called, what one message gives them, what its end does, and what "send" hands to the socket.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/websocket/ws_connection.h"
#include "interpreter/interpretation.h"
#include "interpreter/native_binding.h"
#include "platform/activity_monitor.h"
#include "values/script_object.h"
#include "values/value_list.h"

namespace tovi::host {
namespace {

using values::PHPScriptFunction;
using values::Ref;
using values::Value;

// Takes the socket's place: records each text that send hands it, under a mutex because sends can
// come from a worker thread.
class RecordingPeer final : public WsPeer {
 public:
  void sendText(std::string text) override {
    std::lock_guard lock(mutex);
    texts.push_back(std::move(text));
  }
  std::mutex mutex;
  std::vector<std::string> texts;
};

struct Call {
  std::string probe;
  Value argument;
};

class ConnectionObject : public ::testing::Test {
 protected:
  void SetUp() override {
    interpreter::InterpretationOptions options;
    options.monitor = &monitor_;
    options.workers = 1;  // calls queued in order run in order
    options.diagnosticSink = [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      diagnostics_.emplace_back(line);
    };
    interpretation_ = interpreter::PHPInterpretation::create(std::move(options));
    // Holds the probe functions, set up as a native object of the global context.
    probes_ = values::make<values::PHPScriptObject>();
    interpreter::initNativeObject(*probes_, *interpretation_->globalContext());
    peer_ = std::make_shared<RecordingPeer>();
    // Only a weak handle to the peer, so resetting peer_ in a test leaves the connection with a
    // socket that is gone.
    connection_ = values::make<PHPWSConnection>(std::weak_ptr<WsPeer>(peer_));
    connection_->init(*interpretation_->currentContext());
  }
  void TearDown() override {
    // Waits for queued callbacks to finish before the connection and the interpretation are
    // released.
    monitor_.waitUntilIdle();
    connection_ = nullptr;
    interpretation_->dispose();
  }

  // A native function that records each call with its first argument.
  Ref<PHPScriptFunction> probe(const std::string& name) {
    return interpreter::defineNativeFunction(
        *probes_, std::u16string(name.begin(), name.end()),
        [this, name](const values::ValueList& parameterValues, PHPScriptFunction&) {
          // The engine passes the arguments as one list in the first parameter; the probe keeps
          // its first element, or a null Value when that parameter is not a list.
          const Value arguments = parameterValues.at(0);
          const Value argument = arguments.isList() ? arguments.asList()->at(0) : Value();
          std::lock_guard lock(mutex_);
          calls_.push_back({name, argument});
          return Value();
        });
  }

  std::vector<std::string> callOrder() {
    // Waits for pending calls first, then drains the record, so each call sees only the calls made
    // since the previous one.
    monitor_.waitUntilIdle();
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const Call& call : calls_) names.push_back(call.probe);
    calls_.clear();
    return names;
  }

  bool logged(const std::string& text) {
    std::lock_guard lock(mutex_);
    for (const std::string& line : diagnostics_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // Calls the connection's script function as the engine does.
  Value callFunction(const char16_t* name, std::vector<Value> arguments) {
    Value function = connection_->rawMember(Value::text(name));
    EXPECT_TRUE(function.isFunction());
    // The arguments are wrapped in one list, the same shape probe unpacks.
    values::ValueList parameterValues{values::makeList(std::move(arguments))};
    return function.asFunction()->callClosure(parameterValues, u"main");
  }

  platform::ActivityMonitor monitor_;
  Ref<interpreter::PHPInterpretation> interpretation_;
  Ref<values::PHPScriptObject> probes_;
  std::shared_ptr<RecordingPeer> peer_;
  Ref<PHPWSConnection> connection_;
  std::mutex mutex_;
  std::vector<Call> calls_;
  std::vector<std::string> diagnostics_;
};

TEST_F(ConnectionObject, AMessageReachesEveryCallbackInRegistrationOrderAsOneValue) {
  for (const char* name : {"first", "second", "third"}) connection_->addMessageCallback(probe(name));
  // True means the body was accepted; the three callbacks then run on the single worker in the
  // order they were added.
  EXPECT_TRUE(connection_->callMessageCallbacks(R"({"a":1})"));
  monitor_.waitUntilIdle();
  {
    std::lock_guard lock(mutex_);
    ASSERT_EQ(calls_.size(), 3u);
    for (const Call& call : calls_) {
      ASSERT_TRUE(call.argument.isObject());
      EXPECT_EQ(call.argument.asObject(), calls_[0].argument.asObject()) << "converted once, shared";
      EXPECT_EQ(interpretation_->toJSONString(call.argument), R"({"a":1})");
    }
  }
  EXPECT_EQ(callOrder(), (std::vector<std::string>{"first", "second", "third"}));

  // A scalar, text that is not JSON and unbalanced brackets each give false and reach no callback.
  for (const char* dropped : {"5", "not json", "[[["}) {
    EXPECT_FALSE(connection_->callMessageCallbacks(dropped)) << dropped;
  }
  EXPECT_TRUE(callOrder().empty());
  EXPECT_TRUE(logged("a client message is dropped"));
}

TEST_F(ConnectionObject, TheEndRunsEachRemoveCallbackOnceAndLetsGoOfTheCallbacks) {
  connection_->addMessageCallback(probe("message"));
  connection_->addRemoveCallback(probe("remove one"));
  connection_->addRemoveCallback(probe("remove two"));
  connection_->callRemoveCallbacks();
  // Called a second time, yet each remove callback must still run only once.
  connection_->callRemoveCallbacks();
  EXPECT_EQ(callOrder(), (std::vector<std::string>{"remove one", "remove two"}));

  // After the end: messages reach nobody, a late remove callback hears of the end at once, and
  // "send" goes nowhere.
  EXPECT_TRUE(connection_->callMessageCallbacks("[1]"));
  // Added after the end: this message callback is never called, while the late remove callback
  // runs at once.
  connection_->addMessageCallback(probe("late message"));
  connection_->addRemoveCallback(probe("late remove"));
  EXPECT_EQ(callOrder(), (std::vector<std::string>{"late remove"}));
  // send still returns the text NULL when nothing is sent.
  EXPECT_TRUE(callFunction(u"send", {values::makeList({Value::number(1)})}).isTextEqualTo(u"NULL"));
  EXPECT_TRUE(logged("send on a connection that has ended"));
  std::lock_guard lock(peer_->mutex);
  EXPECT_TRUE(peer_->texts.empty());
}

TEST_F(ConnectionObject, SendHandsTheJsonTextToTheSocketInCallOrder) {
  EXPECT_TRUE(
      callFunction(u"send", {values::makeList({Value::number(1), Value::number(2)})}).isTextEqualTo(u"NULL"));
  // Text is sent in its JSON form, quotes included.
  EXPECT_TRUE(callFunction(u"send", {Value::text(u"two")}).isTextEqualTo(u"NULL"));
  EXPECT_TRUE(
      callFunction(u"add_response_callback", {Value::text(u"not a function")}).isTextEqualTo(u"NULL"));
  // Only the two sends reached the peer; add_response_callback with a non-function sent nothing.
  std::lock_guard lock(peer_->mutex);
  EXPECT_EQ(peer_->texts, (std::vector<std::string>{"[1,2]", R"("two")"}));
}

TEST_F(ConnectionObject, SendAfterTheSocketHasGoneIsLogged) {
  peer_.reset();  // the connection holds only a weak handle of its socket
  EXPECT_TRUE(callFunction(u"send", {values::makeList({Value::number(1)})}).isTextEqualTo(u"NULL"));
  EXPECT_TRUE(logged("send on a connection that has ended"));
}

}  // namespace
}  // namespace tovi::host
