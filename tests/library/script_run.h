#pragma once
// Runs script programs with the native library installed, the way `tovi-script run` does, and
// collects what they write: "log" lines and the log of diagnostics.

#include <filesystem>
#include <memory>
#include <string>

#include "library/host_services.h"
#include "support/script_fixtures.h"

namespace tovi::library::testing {

using tovi::testing::anyContains;
using tovi::testing::diagnosticsAsExpected;
using tovi::testing::expectedDiagnostics;
using tovi::testing::expectedLines;
using tovi::testing::fixtureNames;
using tovi::testing::readFile;
using tovi::testing::ScriptRun;

// Runs the program file with the library's native globals made from host (a headless host for
// every concern it leaves empty).
ScriptRun runScriptFile(const std::filesystem::path& path, HostServices host = {},
                        interpreter::RunOptions options = {});
// Writes source to a fresh temporary file and runs it.
ScriptRun runScript(const std::string& name, const std::string& source, HostServices host = {});

}  // namespace tovi::library::testing
