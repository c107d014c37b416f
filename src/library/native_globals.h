#pragma once
// Installs the library's native globals for every interpretation created afterwards: "object"
// (`PHPIncludedObjects`, with "regex" and "strings"), "date" (`PHPDates`) and "math" (`PHPMath`),
// each initialised with the interpretation's global context. Call once at start-up, before the first
// interpretation is created:
//
//   library::installNativeGlobals(std::make_shared<library::HeadlessHost>());   // tovi-script
//   library::installNativeGlobals(applicationHost);                             // the app

#include <memory>

#include "library/host_interface.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::library {

void installNativeGlobals(std::shared_ptr<HostInterface> host);

// Opens the three databases in the user's data folder and publishes "data" in the interpretation.
// The app and `tovi-script run` call it once the program is loaded, before it starts.
void publishDatabases(interpreter::PHPInterpretation& interpretation);

}  // namespace tovi::library
