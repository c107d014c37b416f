#pragma once
// The library's native globals, made anew for each interpretation from the host it is given:
// "object" (`PHPIncludedObjects`, with "regex" and "strings"), "date" (`PHPDates`), "files"
// (`PHPFiles`, with the host's desktop), "math" (`PHPMath`) and "media" (holding only "operations",
// `PHPVideoOperations`, until the media objects land), each initialised with the interpretation's
// global context.
//
//   interpreter::InterpretationOptions options;
//   options.nativeGlobals = library::nativeGlobals(HeadlessHost::services());   // tovi-script, tests
//   options.nativeGlobals = library::nativeGlobals(applicationServices);         // the app
//
// To add a global, add its factory to the table in native_globals.cpp.

#include <vector>

#include "interpreter/native_global.h"
#include "library/host_services.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::library {

std::vector<interpreter::NativeGlobal> nativeGlobals(const HostServices& host);

// Opens the three databases in the user's data folder and publishes "data" in the interpretation.
// The app and `tovi-script run` call it once the program is loaded, before it starts.
void publishDatabases(interpreter::PHPInterpretation& interpretation);

}  // namespace tovi::library
