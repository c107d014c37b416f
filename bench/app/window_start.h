#pragma once
// The real app's start with the bundled resources: from exec until the library grid shows every item
// of a filled catalogue, beside a bare WebKitGTK program's first message from the same page, in turns.

#include <filesystem>

namespace tovi::bench {

// `self` runs the bare page when called as `self --bare URI`; `dataHome` holds the filled catalogue.
void printWindowStart(const std::filesystem::path& self, const std::filesystem::path& folder,
                      const std::filesystem::path& dataHome, int items);

}  // namespace tovi::bench
