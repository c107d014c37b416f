#pragma once
// What the page built-ins need of the application: messages to the page in the interpretation's web
// view. The app implements it with its web message bridge; calls arrive on workers of the
// interpretation queue and never wait for the page.

#include <string>

#include "values/json_conversion.h"
#include "values/script_function.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::library {

class PageHost {
 public:
  virtual ~PageHost() = default;
  // "send": a message to the page; callback (may be null) is the script function that receives the
  // page's answer.
  virtual void send(interpreter::PHPInterpretation& interpretation, const std::string& name,
                    const values::PlainData& values, values::Ref<values::PHPScriptFunction> callback) = 0;
  // "send_result": the page script "app.receive_messages('<base64>');" to evaluate in the
  // interpretation's web view; no result is awaited.
  virtual void sendResult(interpreter::PHPInterpretation& interpretation, const std::string& pageScript) = 0;
};

}  // namespace tovi::library
