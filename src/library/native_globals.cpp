#include "library/native_globals.h"

#include "interpreter/interpretation.h"
#include "library/database.h"
#include "library/dates.h"
#include "library/files.h"
#include "library/included_objects.h"
#include "library/math.h"
#include "library/video_operations.h"

namespace tovi::library {

using values::PHPScriptObject;
using values::Ref;

namespace {

// A factory that makes a T from the arguments (copies of the host interfaces it uses) and initialises
// it with the interpretation's global context.
template <typename T, typename... Args>
interpreter::NativeGlobalFactory factoryOf(Args... args) {
  return [args...](interpreter::PHPInterpretation& interpretation) -> Ref<PHPScriptObject> {
    Ref<T> object = values::make<T>(args...);
    object->init(*interpretation.globalContext());
    return object;
  };
}

}  // namespace

std::vector<interpreter::NativeGlobal> nativeGlobals(const HostServices& host) {
  return {
      {"object", factoryOf<PHPIncludedObjects>(host.window, host.page, host.webSocketServers)},
      {"date", factoryOf<PHPDates>()},
      {"files", factoryOf<PHPFiles>(host.desktop)},
      {"math", factoryOf<PHPMath>()},
      // Until the media objects land, "media" holds only "operations" (the audio level analysis).
      {"media",
       [](interpreter::PHPInterpretation& interpretation) {
         return makeOperationsOnlyMedia(*interpretation.globalContext());
       }},
  };
}

void publishDatabases(interpreter::PHPInterpretation& interpretation) {
  openDatabases(interpretation, databaseFolder());
}

}  // namespace tovi::library
