/*
 * Runs a script file with the native library installed: each host concern left empty (window,
 * page, WebSocket servers, desktop) is taken from the headless host, the natives are built from
 * the filled host, and tovi::testing::runFile does the run; runScript first writes the source to a
 * temporary file.
 */
#include "script_run.h"

#include "library/headless_host.h"
#include "library/native_globals.h"

namespace tovi::library::testing {

ScriptRun runScriptFile(const std::filesystem::path& path, HostServices host,
                        interpreter::RunOptions options) {
  const HostServices headless = HeadlessHost::services();
  if (!host.window) host.window = headless.window;
  if (!host.page) host.page = headless.page;
  if (!host.webSocketServers) host.webSocketServers = headless.webSocketServers;
  if (!host.desktop) host.desktop = headless.desktop;
  options.nativeGlobals = nativeGlobals(host);
  return tovi::testing::runFile(path, std::move(options));
}

ScriptRun runScript(const std::string& name, const std::string& source, HostServices host) {
  return runScriptFile(tovi::testing::writeTemporaryScript(name, source), std::move(host));
}

}  // namespace tovi::library::testing
