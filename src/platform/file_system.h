#pragma once
// The file-system operations of the files built-ins, as POSIX calls with errors as values. Paths are
// byte strings used as they stand; a path holding a NUL byte names no file (it is never cut there).
//
//   Result<std::string> part = readFileRange(path, offset, 131072);   // "" at or past the end
//   Result<Done> written = writeFileAtomically(path, bytes);

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/result.h"

namespace tovi::platform {

// The value of an operation that succeeds with nothing to give.
using Done = std::monostate;

// stat (symbolic links followed) found something at the path.
bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
// access(R_OK): the process may read it.
bool isReadable(const std::string& path);

// The entry names of a folder, without "." and "..", in the order the system gives them.
Result<std::vector<std::string>> listFolderNames(const std::string& path);

// Up to `length` bytes from `offset`; fewer at the end of the file, none at or past it.
Result<std::string> readFileRange(const std::string& path, std::uint64_t offset, std::size_t length);

// Appends the bytes at the end, creating the file when missing. On failure nothing stays appended:
// a partial write is cut back to the former size.
Result<Done> appendToFile(const std::string& path, std::string_view bytes);

// Replaces the content of the file (created when missing) all at once: the bytes go to a temporary
// file in the target's folder, which is synced and renamed over the target. A symbolic link is
// followed, so the link keeps its place and points at the new content; the target's permission bits
// are kept. Nothing temporary remains afterwards, whatever failed.
Result<Done> writeFileAtomically(const std::string& path, std::string_view bytes);

// The bytes of the regular file `name` (a relative path) inside `folder`, or an error when the name
// resolves, through symbolic links or "..", to anything outside the folder.
Result<std::string> readFileInside(const std::string& folder, const std::string& name);

}  // namespace tovi::platform
