#pragma once
// A script function as a callback of a media tab: called with plain values (turned into script values
// by the interpretation), on the interpretation queue, not awaited.

#include "media/tab_media.h"
#include "values/script_function.h"

namespace tovi::media {

TabCallback scriptCallback(values::Ref<values::PHPScriptFunction> function);

}  // namespace tovi::media
