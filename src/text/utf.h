#pragma once
// UTF-8 <-> UTF-16, the one conversion of the whole program (script files, JSON, files, the log, the
// page), so one input always gives the same text. Malformed UTF-8 becomes one U+FFFD per maximal
// subpart, as ICU decodes it: a truncated sequence is one U+FFFD, a byte that can start nothing is one
// each (so overlong forms and encoded surrogates give one per byte). On the way out an unpaired
// surrogate, which has no UTF-8 form, becomes U+FFFD.

#include <string>
#include <string_view>

namespace tovi::text {

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

}  // namespace tovi::text
