/*
 * Fetches a URL with libcurl and hands the body to a script. httpGet runs one blocking transfer
 * limited to http and https, with a size cap and an idle time-out. It returns the status and body
 * or an error text. startHttpRequest runs httpGet inside a job passed to the interpretation's
 * dispatch, within a blocking-wait scope, and then calls the script callback with the outcome.
 */
#include "library/http_request.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "interpreter/calls.h"
#include "interpreter/interpretation.h"
#include "platform/blocking_wait.h"

namespace tovi::library {

namespace {

// A body larger than this is not turned into a script text (it would be copied several times on the
// way); no page a script asks for comes near it.
constexpr std::size_t kMaxBodyBytes = 64 * 1024 * 1024;
// The platform loader's time-out: a transfer that moves nothing for this long fails.
constexpr long kIdleTimeoutSeconds = 60;

// State of one request, reached by appendBody through CURLOPT_WRITEDATA; tooLarge tells a size
// abort apart from other failures.
struct Transfer {
  std::string body;
  bool tooLarge = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // Example: with 64 MiB − 10 bytes stored, a chunk of 16 bytes is refused whole; returning fewer
  // bytes than given makes libcurl end the transfer with an error.
  if (transfer->body.size() + bytes > kMaxBodyBytes) {
    transfer->tooLarge = true;
    return 0;  // stops the transfer
  }
  transfer->body.append(data, bytes);
  return bytes;
}

void initCurlOnce() {
  // curl_global_init is not thread-safe, so it runs once, at the first request of any thread.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Result<HttpResponse> httpGet(const std::string& url) {
  initCurlOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return Error{"request: libcurl could not start a transfer"};
  Transfer transfer;
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // Both the first URL and every redirect are limited to http and https.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  // Keeps libcurl from using signals for its time-outs, as transfers run on worker threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  // The empty text accepts every encoding libcurl can decode, and the body arrives decoded.
  curl_easy_setopt(curl.get(), CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kIdleTimeoutSeconds);
  // Less than 1 byte per second for 60 seconds aborts the transfer.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, kIdleTimeoutSeconds);
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "tovi");
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
  const CURLcode code = curl_easy_perform(curl.get());
  // Checked before the result code, because the refused write also makes perform fail and its
  // generic error would hide the reason.
  if (transfer.tooLarge) return Error{"request: the body of " + url + " is larger than the limit"};
  if (code != CURLE_OK) {
    return Error{"request: " + url + ": " +
                 (errorText[0] ? std::string(errorText) : curl_easy_strerror(code))};
  }
  HttpResponse response;
  // A reply of any status, including 404, counts as success here.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(transfer.body);
  return response;
}

void startHttpRequest(interpreter::PHPInterpretation& interpretation, std::string url,
                      values::Ref<values::PHPScriptFunction> callback) {
  interpretation.dispatch([interpretation = values::Ref<interpreter::PHPInterpretation>(&interpretation),
                           url = std::move(url), callback = std::move(callback)] {
    Result<HttpResponse> response = [&] {
      platform::ScopedBlockingWait blocking;
      return httpGet(url);
    }();
    if (!response) interpretation->diagnostic(response.error());
    // The callback gets the body alone on success, or null and the error text on failure; the HTTP
    // status is not passed.
    if (!callback) return;
    if (response) {
      interpreter::callCallback(callback, {values::PlainData(std::move(response->body))});
    } else {
      interpreter::callCallback(callback, {values::PlainData(nullptr), values::PlainData(response.error())});
    }
  });
}

}  // namespace tovi::library
