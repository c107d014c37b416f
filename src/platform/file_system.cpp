/*
 * Provides POSIX file helpers that return Result values whose errors name the path, the step and
 * the strerror text. Each entry point first refuses empty paths and paths with an embedded NUL.
 * Reads loop over pread, retry on EINTR and stop at end of file. A failed append cuts a regular
 * file back to its old length. writeFileAtomically follows links to the real target, writes a
 * temporary file beside it with the target's mode, syncs it, renames it over the target and syncs
 * the folder. readFileInside resolves both paths and refuses anything outside the folder.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace tovi::platform {

namespace {

// Symbolic links followed by writeFileAtomically before it gives up, as the kernel's own limit.
constexpr int kMaxSymlinkHops = 40;

// c_str() would cut a path at an embedded NUL and so name a different file; such paths are
// refused.
bool namesAFile(const std::string& path) {
  return !path.empty() && path.find('\0') == std::string::npos;
}

Error systemError(const std::string& path, std::string_view what, int error) {
  return Error{path + ": " + std::string(what) + ": " + std::strerror(error)};
}

Error noFileError(const std::string& path) {
  return Error{"'" + path + "' names no file"};
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Closes now, reporting what close reports (a delayed write error shows up here).
  int close() noexcept {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// write may accept only part of the bytes, so it loops; after EINTR it retries, and on any other
// error it returns false with errno left for the caller.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Examples: "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The path a chain of symbolic links ends at (the path itself when it is no link or does not exist).
Result<std::string> finalTarget(std::string path) {
  // A relative target resolves against the link's folder: link "/x/y" pointing at "z" continues at
  // "/x/z". A failing lstat ends the chain at the current path.
  for (int hop = 0; hop < kMaxSymlinkHops; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    // A link's st_size is its target's length; where it reads 0, PATH_MAX bytes are reserved
    // instead. readlink adds no NUL, so the string is cut to the returned length.
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return systemError(path, "readlink", errno);
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : folderOf(path) + "/" + target;
  }
  return systemError(path, "following links", ELOOP);
}

void syncFolder(const std::string& folder) {
  // Failure to open or sync the folder is ignored.
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());  // durability of the rename only; the content is already in place
}

std::string realPath(const std::string& path) {
  // realpath allocates the result with malloc, so std::free releases it; on failure the empty
  // string is returned and errno is left for the caller.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

bool pathExists(const std::string& path) {
  struct stat info {};
  return namesAFile(path) && ::stat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return namesAFile(path) && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isReadable(const std::string& path) {
  return namesAFile(path) && ::access(path.c_str(), R_OK) == 0;
}

Result<std::vector<std::string>> listFolderNames(const std::string& path) {
  if (!namesAFile(path)) return noFileError(path);
  struct CloseFolder {
    void operator()(DIR* folder) const noexcept { ::closedir(folder); }
  };
  std::unique_ptr<DIR, CloseFolder> folder(::opendir(path.c_str()));
  if (!folder) return systemError(path, "opendir", errno);
  std::vector<std::string> names;
  // readdir returns null both at the end and on error; clearing errno before each call makes a
  // nonzero errno after the loop mean an error.
  errno = 0;
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) return systemError(path, "readdir", errno);
  return names;
}

Result<std::string> readFileRange(const std::string& path, std::uint64_t offset, std::size_t length) {
  if (!namesAFile(path)) return noFileError(path);
  // An offset beyond off_t's range reads as empty, like a read past the end of the file.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return std::string();
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return systemError(path, "open", errno);
  std::string bytes(length, '\0');
  std::size_t filled = 0;
  while (filled < length) {
    const ssize_t got =
        ::pread(fd.get(), bytes.data() + filled, length - filled, static_cast<off_t>(offset + filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      return systemError(path, "read", errno);
    }
    // A zero return means end of file; the buffer then shrinks to the bytes actually read.
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

Result<Done> appendToFile(const std::string& path, std::string_view bytes) {
  if (!namesAFile(path)) return noFileError(path);
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  if (!fd) return systemError(path, "open", errno);
  struct stat before {};
  if (::fstat(fd.get(), &before) != 0) return systemError(path, "fstat", errno);
  if (!writeAll(fd.get(), bytes)) {
    // errno is saved before ftruncate can change it.
    const int error = errno;
    // Only regular files are cut back, to the size seen before writing.
    if (S_ISREG(before.st_mode) && ::ftruncate(fd.get(), before.st_size) != 0) {
      return systemError(path, "write, and cutting back the partial write", error);
    }
    return systemError(path, "write", error);
  }
  // close can report a delayed write error, so its result counts as part of the append.
  if (fd.close() != 0) return systemError(path, "close", errno);
  return Done{};
}

Result<Done> writeFileAtomically(const std::string& path, std::string_view bytes) {
  if (!namesAFile(path)) return noFileError(path);
  // Because links are resolved first, the rename replaces the file a link points at, not the link.
  Result<std::string> resolved = finalTarget(path);
  if (!resolved) return Error{resolved.error()};
  const std::string& target = *resolved;

  {
    // Created first when missing, so that a new file gets the usual permissions (umask applied).
    FileDescriptor created(::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!created) return systemError(target, "open", errno);
  }
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return systemError(target, "stat", errno);
  // Directories, devices and fifos are refused before any temporary file exists.
  if (!S_ISREG(info.st_mode)) return Error{target + ": not a regular file"};

  const std::string folder = folderOf(target);
  // The temporary file sits in the target's folder, so the rename stays within one file system.
  std::string temporary = folder + "/.tovi-write-XXXXXX";
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd) return systemError(folder, "creating a temporary file", errno);
  // errno is captured before unlink, so the reported error is the failing step's.
  auto fail = [&](std::string_view what) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return systemError(target, what, error);
  };
  // mkostemp creates the file with mode 0600; this copies the old file's permission bits,
  // including the special ones.
  if (::fchmod(fd.get(), info.st_mode & 07777) != 0) return fail("fchmod");
  if (!writeAll(fd.get(), bytes)) return fail("write");
  // The content is synced before the rename, so the name never points at unwritten data.
  if (::fsync(fd.get()) != 0) return fail("fsync");
  if (fd.close() != 0) return fail("close");
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail("rename");
  syncFolder(folder);
  return Done{};
}

Result<std::string> readFileInside(const std::string& folder, const std::string& name) {
  if (!namesAFile(folder) || name.find('\0') != std::string::npos) return noFileError(folder + "/" + name);
  const std::string root = realPath(folder);
  if (root.empty()) return systemError(folder, "resource folder", errno);
  const std::string candidate = realPath(folder + "/" + name);
  if (candidate.empty()) return systemError(folder + "/" + name, "realpath", errno);
  // The trailing slash keeps "/data/media2" from matching root "/data/media"; "/" already ends in
  // one.
  const std::string prefix = root == "/" ? root : root + "/";
  if (!candidate.starts_with(prefix)) return Error{name + ": lies outside " + root};
  struct stat info {};
  if (::stat(candidate.c_str(), &info) != 0) return systemError(candidate, "stat", errno);
  if (!S_ISREG(info.st_mode)) return Error{candidate + ": not a regular file"};
  // Reads st_size bytes as seen at the stat; bytes appended afterwards are not included.
  return readFileRange(candidate, 0, static_cast<std::size_t>(info.st_size));
}

}  // namespace tovi::platform
