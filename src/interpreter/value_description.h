#pragma once
// How values read in output: the lines of the "log" built-in and the engine's diagnostics.

#include <string>

#include "values/value.h"

namespace tovi::interpreter {

// One "log" line: a text as it is; a number in the language's text conversion; a list or map object
// as compact JSON (the interpretation's converter); the null marker as NULL; undefined or no value as
// undefined; a function as function. Engine lists count as their first item and return results as
// their value.
std::string logLine(const values::Value& value);

// A short description for diagnostics: the kind, and the value itself when it is short.
std::string describeValue(const values::Value& value);

}  // namespace tovi::interpreter
