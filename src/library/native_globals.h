#pragma once
// Installs the library's native globals for every interpretation created afterwards: "object"
// (`PHPIncludedObjects`, with "regex" and "strings"), "date" (`PHPDates`), "files" (`PHPFiles`, given the
// host's desktop side when it has one) and "math" (`PHPMath`), each initialised with the interpretation's
// global context. Call once at start-up, before the first
// interpretation is created:
//
//   library::installNativeGlobals(std::make_shared<library::HeadlessHost>());   // tovi-script
//   library::installNativeGlobals(applicationHost);                             // the app

#include <memory>

#include "library/host_interface.h"

namespace tovi::library {

void installNativeGlobals(std::shared_ptr<HostInterface> host);

}  // namespace tovi::library
