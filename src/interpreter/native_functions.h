#pragma once
// The binding convention for native functions: a native function is a fresh PHPScriptFunction stored
// as a raw member of its native object (no key order), whose prototype is that object and whose
// "main" closure holds the native callback. Scripts call it like any method; the callback runs in a
// task of the interpretation queue and receives (values, function), values[0] being the argument list.

#include <string_view>

#include "values/script_function.h"

namespace tovi::interpreter {

class PHPInterpretation;

values::Ref<values::PHPScriptFunction> defineNativeFunction(values::PHPScriptObject& owner,
                                                            std::u16string_view name,
                                                            values::NativeCallback callback);

// Argument i of a native call, or nothing when absent.
values::Value nativeArgument(const values::ValueList& values, std::size_t index);
std::size_t nativeArgumentCount(const values::ValueList& values);

// The interpreter's own "object" until the library installs the full core library: "log" (one line
// of output per call), "instance_of", "typeof" and "isset".
values::Ref<values::PHPScriptObject> makeMinimalCoreObject(PHPInterpretation& interpretation);

}  // namespace tovi::interpreter
