#pragma once
// What the file built-ins need of the desktop around the scripts: the resource folder, showing a file
// in the file manager and asking the user for a path. The app implements it with GIO and GTK; the
// headless host answers from its options.

#include <functional>
#include <string>
#include <vector>

namespace tovi::library {

// What an open panel asks for.
struct PathRequest {
  std::string startPath;       // the panel starts in this folder (or the folder holding it)
  bool chooseFolders = false;  // folders instead of files
  bool allowMultiple = false;
};

class DesktopHost {
 public:
  virtual ~DesktopHost() = default;

  // The folder "read_text" reads from.
  virtual std::string resourceFolder() const = 0;
  // "open_folder": reveals and selects the item in the file manager; never blocks.
  virtual void revealInFileViewer(const std::string& path) = 0;
  // "picker": shows an open panel without blocking the caller. `completion` runs once, on the main
  // thread, with the chosen paths (empty when the panel was cancelled).
  virtual void choosePath(const PathRequest& request,
                          std::function<void(std::vector<std::string> chosen)> completion) = 0;
};

}  // namespace tovi::library
