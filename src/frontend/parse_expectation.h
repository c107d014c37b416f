#pragma once
// What the parser tried at the furthest position it reached: the raw material of the diagnostics that
// say what a file that does not parse was expected to hold there.

#include <string>

#include "documents/labels.h"

namespace tovi::frontend {

// A terminal, or a state requested there (as a non-terminal item, or through one of the state's runs).
struct ParseExpectation {
  const std::u16string* terminal = nullptr;  // the grammar's text, or null for a state
  documents::LabelId state = documents::kNoLabel;
};

}  // namespace tovi::frontend
