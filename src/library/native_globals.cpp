#include "library/native_globals.h"

#include "interpreter/interpretation.h"
#include "library/dates.h"
#include "library/files.h"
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
  // A host that also serves the desktop gives "files" its resource folder, file viewer and panels.
  std::shared_ptr<DesktopHost> desktop = std::dynamic_pointer_cast<DesktopHost>(host);
  interpreter::PHPInterpretation::setNativeGlobalFactory("object",
                                                         factoryOf<PHPIncludedObjects>(std::move(host)));
  interpreter::PHPInterpretation::setNativeGlobalFactory("files", factoryOf<PHPFiles>(std::move(desktop)));
  interpreter::PHPInterpretation::setNativeGlobalFactory("date", factoryOf<PHPDates>());
  interpreter::PHPInterpretation::setNativeGlobalFactory("math", factoryOf<PHPMath>());
}

}  // namespace tovi::library
