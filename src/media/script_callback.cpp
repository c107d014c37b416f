/*
 * Wraps a script function as a TabCallback that passes its plain arguments to
 * interpreter::callCallback.
 */
#include "media/script_callback.h"

#include "interpreter/calls.h"

namespace tovi::media {

TabCallback scriptCallback(values::Ref<values::PHPScriptFunction> function) {
  return [function = std::move(function)](std::vector<values::PlainData> arguments) {
    interpreter::callCallback(function, arguments);
  };
}

}  // namespace tovi::media
