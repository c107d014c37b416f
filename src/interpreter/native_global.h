#pragma once
// A native global ("object", "date", "files", "math", ...) as the options of a new interpretation list
// it. The library makes the list (library/native_globals.h); each factory holds the host services its
// object uses, so every interpretation gets objects of its own, bound to the host it was given.

#include <functional>
#include <string>

#include "values/script_object.h"

namespace tovi::interpreter {

class PHPInterpretation;

using NativeGlobalFactory =
    std::function<values::Ref<values::PHPScriptObject>(PHPInterpretation& interpretation)>;

struct NativeGlobal {
  std::string name;  // the global variable's name
  NativeGlobalFactory factory;
};

}  // namespace tovi::interpreter
