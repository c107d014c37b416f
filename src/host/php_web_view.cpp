/*
 * Binds six native functions to a script object that drives one script web view from interpreter
 * workers. Each function checks its arguments on the worker, then hands the view work to the main
 * queue. withWebViewAndWait blocks until that work has run, withWebView posts it and returns, and
 * both skip the work and log a line when the view is gone. The first init_messages installs a
 * message bridge under mutex_, which the view's handler reaches only through a weak pointer, and
 * the destructor releases the view and then the bridge on the main thread.
 */
#include "host/php_web_view.h"

#include <glib.h>

#include <cmath>
#include <utility>

#include "host/main_web_view.h"
#include "host/page_call.h"
#include "interpreter/calls.h"
#include "interpreter/native_binding.h"
#include "platform/main_queue.h"
#include "text/utf.h"

namespace tovi::host {

using interpreter::NativeCall;
using interpreter::nullText;
using interpreter::PHPInterpretation;
using values::PHPScriptFunction;
using values::PlainData;
using values::Ref;
using values::Value;

namespace {

std::string utf8(const std::u16string& text) {
  return text::utf16ToUtf8(text);
}

// A resource name that stays inside the resource folder: no separators, no parent steps.
bool isPlainResourceName(std::string_view name) {
  // Rejects "", any '/', '\\' or NUL, and any "..", even inside a name such as "a..b", so the name
  // plus ".html" stays one file inside the resources folder.
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

Value loadRequest(NativeCall& call) {
  Ref<PHPWebView> self = call.ownerAs<PHPWebView>();
  if (!self) return nullText();
  const std::string url = utf8(call.text(0));
  if (url.empty()) {
    call.log("load_request: no URL");
    return nullText();
  }
  // Because the call waits, the lambda can capture url by reference.
  self->withWebViewAndWait("load_request", [&url](ScriptWebView& web) { web.loadUri(url); });
  return nullText();
}

Value getCurrentUrl(NativeCall& /*call*/) {
  return nullText();
}

Value initMessages(NativeCall& call) {
  Ref<PHPWebView> self = call.ownerAs<PHPWebView>();
  if (!self) return nullText();
  PHPScriptFunction* callback = call.function(0);
  if (!callback) {
    call.log("init_messages: the argument is not a function");
    return nullText();
  }
  // A second init_messages is ignored; installMessages checks again under the lock, since two
  // workers can both pass this check.
  if (self->messagesSetValue()) return nullText();
  Ref<PHPScriptFunction> function(callback);
  self->withWebViewAndWait("init_messages", [&](ScriptWebView&) { self->installMessages(function); });
  return nullText();
}

Value loadFile(NativeCall& call) {
  Ref<PHPWebView> self = call.ownerAs<PHPWebView>();
  if (!self) return nullText();
  const std::string name = utf8(call.text(0));
  if (!isPlainResourceName(name)) {
    call.log("load_file: '" + name + "' is not a resource name");
    return nullText();
  }
  const std::filesystem::path path = self->resources() / (name + ".html");
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    call.log("load_file: no resource " + path.string());
    return nullText();
  }
  // GLib allocates the file URL; it is copied into fileUrl before g_free releases it.
  char* uri = g_filename_to_uri(std::filesystem::absolute(path, error).c_str(), nullptr, nullptr);
  if (!uri) {
    call.log("load_file: no file URL for " + path.string());
    return nullText();
  }
  const std::string fileUrl = uri;
  g_free(uri);
  self->withWebViewAndWait("load_file", [&fileUrl](ScriptWebView& web) { web.loadUri(fileUrl); });
  return nullText();
}

Value setZoom(NativeCall& call) {
  Ref<PHPWebView> self = call.ownerAs<PHPWebView>();
  if (!self) return nullText();
  const double zoom = call.number(0);
  // NaN, infinities, zero and negatives are refused, while 1.5 passes. The zoom is not awaited, so
  // the script does not wait for the main thread.
  if (!std::isfinite(zoom) || zoom <= 0) {
    call.log("set_zoom: the zoom must be a positive number");
    return nullText();
  }
  self->withWebView("set_zoom", [zoom](ScriptWebView& web) { web.setZoom(zoom); });
  return nullText();
}

Value evaluate(NativeCall& call) {
  Ref<PHPWebView> self = call.ownerAs<PHPWebView>();
  if (!self || call.count() < 2 || !call.interpretation()) return nullText();
  // Older web views get no call, and the script still receives 1, which every path past the first
  // check returns.
  if (!MainWebView::supportsFunctionCalls()) return Value::number(1);
  const std::string body = utf8(call.text(0));
  const std::string flag = utf8(call.text(1));
  // Without a third argument the values are an empty map, so the body runs with no argument lines.
  const PlainData values = call.has(2) ? call.interpretation()->toJSON(call[2]) : PlainData::object();
  std::string badKey;
  std::optional<ArgumentBody> pageCall = argumentBody(body, values, &badKey);
  if (!pageCall) {
    call.log("evaluate: '" + badKey + "' cannot name an argument of " + body);
    return Value::number(1);
  }
  Ref<PHPInterpretation> interpretation(call.interpretation());
  // The posted work owns copies of the call and the flag, plus a reference to the interpretation,
  // because it runs after this function has returned; the flag only labels the diagnostic line.
  self->withWebView("evaluate", [pageCall = std::move(*pageCall), flag, interpretation](ScriptWebView& web) {
    web.callFunction(pageCall.body, pageCall.arguments, [flag, interpretation](bool completed) {
      interpretation->diagnostic("web view: evaluate " + flag + (completed ? " completed" : " failed"));
    });
  });
  return Value::number(1);
}

constexpr interpreter::NativeFunctionEntry kWebViewFunctions[] = {
    {u"load_request", &loadRequest},   {u"get_current_url", &getCurrentUrl},
    {u"init_messages", &initMessages}, {u"load_file", &loadFile},
    {u"set_zoom", &setZoom},           {u"evaluate", &evaluate},
};

}  // namespace

Ref<PHPWebView> PHPWebView::make(PHPInterpretation& interpretation, std::shared_ptr<ScriptWebView> webView,
                                 std::filesystem::path resources) {
  // Without a main queue or a current context no object is made, and an empty reference is
  // returned.
  if (!interpretation.mainQueue() || !interpretation.currentContext()) return {};
  Ref<PHPWebView> object(
      new PHPWebView(*interpretation.mainQueue(), std::move(webView), std::move(resources)));
  object->init(*interpretation.currentContext());
  return object;
}

PHPWebView::PHPWebView(platform::MainQueue& mainQueue, std::shared_ptr<ScriptWebView> webView,
                       std::filesystem::path resources)
    : mainQueue_(mainQueue), resources_(std::move(resources)), webView_(std::move(webView)) {}

PHPWebView::~PHPWebView() {
  // The web view goes first (its handler unregistered), then the bridge it posted to.
  std::shared_ptr<WKMessagesAlt> messages = std::move(messagesSetValue_);
  if (!webView_ && !messages) return;
  // Both move into the posted task, so their last release happens on the main thread even when
  // this destructor runs on a worker. The view is reset first, so its handler is unregistered
  // before the bridge goes.
  mainQueue_.post([web = std::move(webView_), messages = std::move(messages)]() mutable {
    web.reset();
    messages.reset();
  });
}

void PHPWebView::init(PHPScriptFunction& context) {
  interpreter::initNativeObject(*this, context);
  interpreter::registerNativeFunctions(*this, kWebViewFunctions);
}

std::shared_ptr<WKMessagesAlt> PHPWebView::messagesSetValue() const {
  std::lock_guard lock(mutex_);
  return messagesSetValue_;
}

void PHPWebView::log(std::string_view line) const {
  if (PHPInterpretation* interpretation = interpreter::interpretationOf(*this)) {
    interpretation->diagnostic("web view: " + std::string(line));
  }
}

bool PHPWebView::withWebViewAndWait(std::string_view what, const std::function<void(ScriptWebView&)>& work) {
  bool done = false;
  mainQueue_.postAndWait([&] {
    // The check runs on the main thread, where alive() changes, so a view destroyed between the
    // post and the run is caught.
    if (!webView_ || !webView_->alive()) return;
    work(*webView_);
    done = true;
  });
  if (!done) log(std::string(what) + ": the web view is gone");
  return done;
}

void PHPWebView::withWebView(std::string_view what, std::function<void(ScriptWebView&)> work) {
  // The posted task holds a reference to this object, which keeps webView_ reachable until the
  // task runs. It copies what, because the caller's string_view may not outlive the call.
  Ref<PHPWebView> self(this);
  mainQueue_.post([self = std::move(self), what = std::string(what), work = std::move(work)] {
    if (!self->webView_ || !self->webView_->alive()) {
      self->log(what + ": the web view is gone");
      return;
    }
    work(*self->webView_);
  });
}

void PHPWebView::installMessages(Ref<PHPScriptFunction> callback) {
  std::lock_guard lock(mutex_);
  if (messagesSetValue_ || !webView_) return;
  PHPInterpretation* interpretation = interpreter::interpretationOf(*this);
  if (!interpretation) return;
  auto messages = std::make_shared<WKMessagesAlt>(
      Ref<PHPInterpretation>(interpretation), std::move(callback),
      [interpretation](std::string_view line) { interpretation->diagnostic(std::string(line)); });
  std::weak_ptr<WKMessagesAlt> weak = messages;
  // The handler holds only a weak pointer, so it never keeps the bridge alive; once the bridge is
  // released, later posts are dropped.
  webView_->setMessageHandler([weak](std::optional<std::string> body) {
    if (std::shared_ptr<WKMessagesAlt> bridge = weak.lock()) bridge->receive(std::move(body));
  });
  messagesSetValue_ = std::move(messages);
}

void PHPWebView::enumerateReferences(const values::ReferenceVisitor& visitor) const {
  PHPScriptObject::enumerateReferences(visitor);
  std::lock_guard lock(mutex_);
  // Reports the script callback kept by the bridge to the visitor, alongside the references of the
  // base object.
  if (messagesSetValue_ && messagesSetValue_->callback()) visitor(*messagesSetValue_->callback());
}

}  // namespace tovi::host
