#include "script_run.h"

#include "library/headless_host.h"
#include "library/native_globals.h"

namespace tovi::library::testing {

ScriptRun runScriptFile(const std::filesystem::path& path, std::shared_ptr<HostInterface> host,
                        interpreter::RunOptions options) {
  installNativeGlobals(host ? std::move(host) : std::make_shared<HeadlessHost>());
  return tovi::testing::runFile(path, std::move(options));
}

ScriptRun runScript(const std::string& name, const std::string& source, std::shared_ptr<HostInterface> host) {
  return runScriptFile(tovi::testing::writeTemporaryScript(name, source), std::move(host));
}

}  // namespace tovi::library::testing
