#pragma once
// HTTP GET for the "request" built-in, with libcurl. The transfer runs on a worker of the
// interpretation queue inside a blocking-aware wait, so the pool replaces the worker meanwhile and
// the run counts as busy until the callback has been started.
//
// The script callback runs exactly once: with the response body (UTF-8 text, also for error
// statuses such as 404) as its only argument, or, when no response arrived (bad URL, refused
// connection, time-out, body too large), with the null marker and a text saying what failed. A body
// is always a text, so `typeof` tells the two apart ("number" for a text, "NULL" for a failure).

#include <string>

#include "platform/result.h"
#include "values/script_function.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::library {

struct HttpResponse {
  long status = 0;
  std::string body;
};

// A blocking GET; redirects are followed, transfers idle for longer than a minute are abandoned.
Result<HttpResponse> httpGet(const std::string& url);

// Starts the GET in a task and calls callback with its outcome as described above.
void startHttpRequest(interpreter::PHPInterpretation& interpretation, std::string url,
                      values::Ref<values::PHPScriptFunction> callback);

}  // namespace tovi::library
