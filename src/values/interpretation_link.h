#pragma once
// What script values need of the running interpretation, without depending on the interpreter: the
// interpreter's `PHPInterpretation` derives from this. Objects hold the link strongly; the
// interpretation lives as long as anything of its run.

#include "nlohmann/json_fwd.hpp"
#include "values/managed.h"

namespace tovi::values {

class PHPScriptFunction;
class Value;

class InterpretationLink : public Managed {
 public:
  // The global context of the run (the end of every context chain).
  virtual PHPScriptFunction* globalContextFunction() const = 0;
  // The native object a tagged plain value (values/tagged_plain.h) stands for, or nothing when no
  // maker knows its tag.
  virtual Value makeTaggedObject(const nlohmann::ordered_json& tagged);
};

}  // namespace tovi::values
