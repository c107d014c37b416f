#pragma once
// The desktop of the app: resources from the folder it was started with, "open_folder" through the
// file manager's D-Bus interface (org.freedesktop.FileManager1.ShowItems) with the folder opened by
// its default handler as a fallback, and open panels as GtkFileChooserNative (a portal where one
// runs). GTK cannot offer files and folders in one panel: when folders may be chosen, the panel
// chooses folders.

#include <functional>
#include <string>
#include <vector>

#include "library/desktop_host.h"

typedef struct _GtkWindow GtkWindow;

namespace tovi::host {

class GtkDesktopHost final : public library::DesktopHost {
 public:
  // mainWindow gives the window panels are transient for (null while there is none); it is asked
  // on the main thread.
  GtkDesktopHost(std::string resourceFolder, std::function<GtkWindow*()> mainWindow);

  std::string resourceFolder() const override { return resourceFolder_; }
  // Any thread: the request moves to the main context and never blocks the caller.
  void revealInFileViewer(const std::string& path) override;
  // Main thread.
  void choosePath(const library::PathRequest& request,
                  std::function<void(std::vector<std::string> chosen)> completion) override;

 private:
  const std::string resourceFolder_;
  const std::function<GtkWindow*()> mainWindow_;
};

}  // namespace tovi::host
