#pragma once
// Runs script programs with the native library installed, the way `tovi-script run` does, and
// collects what they write: "log" lines and the log of diagnostics.

#include <filesystem>
#include <memory>
#include <string>

#include "library/host_interface.h"
#include "support/script_fixtures.h"

namespace tovi::library::testing {

using tovi::testing::anyContains;
using tovi::testing::expectedLines;
using tovi::testing::fixtureNames;
using tovi::testing::readFile;
using tovi::testing::ScriptRun;

// Installs the library with host (the headless host when null) and runs the program file.
ScriptRun runScriptFile(const std::filesystem::path& path, std::shared_ptr<HostInterface> host = nullptr,
                        interpreter::RunOptions options = {});
// Writes source to a fresh temporary file and runs it.
ScriptRun runScript(const std::string& name, const std::string& source,
                    std::shared_ptr<HostInterface> host = nullptr);

}  // namespace tovi::library::testing
