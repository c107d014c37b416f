#include "library/native_globals.h"

#include "interpreter/interpretation.h"
#include "library/database.h"
#include "library/dates.h"
#include "library/included_objects.h"
#include "library/math.h"

namespace tovi::library {

using values::PHPScriptObject;
using values::Ref;

namespace {

template <typename T, typename... Args>
interpreter::NativeGlobalFactory factoryOf(Args... args) {
  return [args...](interpreter::PHPInterpretation& interpretation) -> Ref<PHPScriptObject> {
    Ref<T> object = values::make<T>(args...);
    object->init(*interpretation.globalContext());
    return object;
  };
}

}  // namespace

void installNativeGlobals(std::shared_ptr<HostInterface> host) {
  interpreter::PHPInterpretation::setNativeGlobalFactory("object",
                                                         factoryOf<PHPIncludedObjects>(std::move(host)));
  interpreter::PHPInterpretation::setNativeGlobalFactory("date", factoryOf<PHPDates>());
  interpreter::PHPInterpretation::setNativeGlobalFactory("math", factoryOf<PHPMath>());
}

void publishDatabases(interpreter::PHPInterpretation& interpretation) {
  openDatabases(interpretation, databaseFolder());
}

}  // namespace tovi::library
