#pragma once
// "object" (`PHPIncludedObjects`): the core built-ins of scripts, with the members "regex" and
// "strings". Built-ins that reach the window, the page or the WebSocket servers go through the host
// interfaces of those concerns.
//
// Choices where a built-in meets input it has no result for (each also writes a log line):
// - "partition", "merge_arrays", "concat", "join" and "array_unique" treat an argument that is not a
//   list as an empty list;
// - "splice" removes only the part of the range that lies inside the list;
// - "dispatch" with data that is not a list calls nothing and returns the null marker (type name
//   "NULL", where its usual result, the text "NULL", has the type name "number");
// - "sort" with a comparator result other than -1, 0 or 1 keeps the pair as it is (equal); with no
//   list or no function it does nothing;
// - "set_dict_value", "get_dict_value" and "delete_dict_value" on a list object use its keyed
//   members, as on a map object;
// - "from_base" reads malformed UTF-8 as U+FFFD; UTF-16 without a byte-order mark is read in the order
//   its zero bytes suggest.

#include <memory>
#include <mutex>
#include <string>

#include "library/page_host.h"
#include "library/websocket_servers.h"
#include "library/window_host.h"
#include "values/json_conversion.h"
#include "values/script_function.h"

namespace tovi::library {

class PHPIncludedObjects final : public values::PHPScriptObject {
 public:
  PHPIncludedObjects(std::shared_ptr<WindowHost> window, std::shared_ptr<PageHost> page,
                     std::shared_ptr<WebSocketServers> webSocketServers);
  ~PHPIncludedObjects() override;

  // Empty containers and the context's interpretation, the built-ins in order, then "regex" and
  // "strings" initialised with the same context.
  void init(values::PHPScriptFunction& context);
  // Also lets go of the WebSocket server (the end of a run empties every object this way).
  void initArrays() override;

  WindowHost& window() const noexcept { return *window_; }
  PageHost& page() const noexcept { return *page_; }
  WebSocketServers& webSocketServers() const noexcept { return *webSocketServers_; }

  // `serverWebsockets`: closes the current server, if any, and keeps the new one.
  void replaceWebSocketServer(std::shared_ptr<WebSocketServerHandle> server);
  std::shared_ptr<WebSocketServerHandle> serverWebsockets() const;

  // The interpretation's property map ("set_app_property"), read by the host at termination; a map
  // (empty until the first property is set).
  void setAppProperty(const std::string& key, values::PlainData value);
  values::PlainData appProperties() const;

  // Every null member of each map element of the list becomes the empty text.
  static void sanitizeObjects(values::PlainData& list);

 private:
  const std::shared_ptr<WindowHost> window_;
  const std::shared_ptr<PageHost> page_;
  const std::shared_ptr<WebSocketServers> webSocketServers_;

  mutable std::mutex mutex_;
  // -- protected by mutex_
  std::shared_ptr<WebSocketServerHandle> serverWebsockets_;
  values::PlainData appProperties_ = values::PlainData::object();
};

}  // namespace tovi::library
