#pragma once
// Splitting and joining paths as scripts see them: plain text, nothing normalised. "a/b//c" keeps its
// folder "a/b/", so two spellings of one folder stay two folders (scripts group files by that text).
// No "~" expansion and no access to the file system.

#include <string>
#include <string_view>
#include <vector>

namespace tovi::library {

struct PathSplit {
  std::u16string folder;         // the path without its last component ("/" for a child of the root)
  std::u16string lastComponent;  // "/" for the root itself
};

// Ignores trailing "/", then removes the last component and the one "/" before it.
PathSplit splitPath(std::u16string_view path);

// The non-empty components in order, "/" first for an absolute path.
std::vector<std::u16string> pathComponents(std::u16string_view path);

// The text after the last "." of the last component; "" when there is none or the only "." leads
// the name (".hidden").
std::u16string pathExtension(std::u16string_view path);

// base and component with exactly one "/" between them; an empty base gives the component as it is.
std::u16string appendPath(std::u16string_view base, std::u16string_view component);

}  // namespace tovi::library
