/*
 * Splits and joins slash-separated UTF-16 paths as plain text, without touching the file system.
 * splitPath drops trailing slashes and separates folder and last component, and pathExtension
 * reads that last component. pathComponents and appendPath work on the text directly.
 */
#include "library/file_paths.h"

namespace tovi::library {

namespace {

// The path without its trailing "/" (the root stays "/").
std::u16string_view withoutTrailingSlashes(std::u16string_view path) {
  while (path.size() > 1 && path.back() == u'/') path.remove_suffix(1);
  // "a//" becomes "a", "///" stops at "/", and "" stays "".
  return path;
}

}  // namespace

// "/a/b/" gives "/a" and "b", "/a" gives "/" and "a", "name" gives "" and "name", and "/" gives
// "/" twice.
PathSplit splitPath(std::u16string_view path) {
  path = withoutTrailingSlashes(path);
  if (path == u"/") return {u"/", u"/"};
  const std::size_t slash = path.rfind(u'/');
  if (slash == std::u16string_view::npos) return {u"", std::u16string(path)};
  std::u16string folder(path.substr(0, slash));
  if (folder.empty()) folder = u"/";
  return {std::move(folder), std::u16string(path.substr(slash + 1))};
}

// Empty parts are skipped: "/a//b/" gives "/", "a", "b", and "" gives nothing.
std::vector<std::u16string> pathComponents(std::u16string_view path) {
  std::vector<std::u16string> components;
  if (path.starts_with(u'/')) components.emplace_back(u"/");
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t end = path.find(u'/', at);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > at) components.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  return components;
}

// A leading dot is no extension: ".bashrc" gives "", "a.tar.gz" gives "gz", and "a." gives "".
std::u16string pathExtension(std::u16string_view path) {
  const std::u16string name = splitPath(path).lastComponent;
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// "a/" and "/b" give "a/b". The root base "/" strips to empty, then gives "/b". An empty base
// returns the component unchanged.
std::u16string appendPath(std::u16string_view base, std::u16string_view component) {
  if (base.empty()) return std::u16string(component);
  while (!base.empty() && base.back() == u'/') base.remove_suffix(1);
  while (!component.empty() && component.front() == u'/') component.remove_prefix(1);
  std::u16string joined(base);
  joined += u'/';
  joined += component;
  return joined;
}

}  // namespace tovi::library
