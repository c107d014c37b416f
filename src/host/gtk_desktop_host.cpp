/*
 * Carries out desktop requests with GIO, D-Bus and GTK. "open_folder" packs the file and folder
 * URIs into a heap Reveal and moves it to the main context. From there it passes as callback data
 * through the session bus lookup and the ShowItems call. Each callback takes ownership back into a
 * unique_ptr, and any failure opens the folder instead. Open panels follow the same pattern: a
 * PanelResponse holds the completion until the dialog's "response" signal hands over the chosen
 * paths and frees it.
 */
#include "host/gtk_desktop_host.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace tovi::host {

namespace {

// How long the file manager may take to answer before the folder is opened instead.
constexpr int kShowItemsTimeoutMs = 5000;

// These deleters let unique_ptr drop GObject references and g_free memory on every return path.
struct GObjectUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
struct GFree {
  void operator()(gpointer memory) const noexcept { g_free(memory); }
};

// What one "open_folder" carries from the worker to the main context and through the D-Bus call.
struct Reveal {
  std::string fileUri;
  std::string folderUri;
};

// The launch result is not awaited, and the Reveal is freed when this function returns.
void openFolderInstead(std::unique_ptr<Reveal> reveal) {
  // No shell: GIO starts the folder's default handler with the URI as an argument.
  g_app_info_launch_default_for_uri_async(reveal->folderUri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

void onShowItemsReply(GObject* source, GAsyncResult* result, gpointer data) {
  // This callback takes back the Reveal that onSessionBus released to the D-Bus call, so it is
  // freed exactly once on either branch.
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* error = nullptr;
  // Any reply means ShowItems was accepted. Only an error or the timeout leads to opening the
  // folder.
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) {
    g_variant_unref(reply);
    return;
  }
  g_debug("open_folder: ShowItems failed (%s); opening the folder", error ? error->message : "?");
  g_clear_error(&error);
  openFolderInstead(std::move(reveal));
}

void onSessionBus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* error = nullptr;
  std::unique_ptr<GDBusConnection, GObjectUnref> bus(g_bus_get_finish(result, &error));
  if (!bus) {
    g_debug("open_folder: no session bus (%s); opening the folder", error ? error->message : "?");
    g_clear_error(&error);
    openFolderInstead(std::move(reveal));
    return;
  }
  // ShowItems gets a one-element URI array and an empty string as its second argument.
  const gchar* uris[] = {reveal->fileUri.c_str(), nullptr};
  GVariant* parameters = g_variant_new("(^ass)", uris, "");
  // Ownership of the Reveal moves into the call's callback data. The `bus` reference is dropped on
  // return.
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", parameters, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &onShowItemsReply,
                         reveal.release());
}

struct PanelResponse {
  std::function<void(std::vector<std::string> chosen)> completion;
};

void onPanelResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  // This callback owns the PanelResponse passed at connect time. A cancelled or closed panel calls
  // the completion with an empty list.
  std::unique_ptr<PanelResponse> pending(static_cast<PanelResponse*>(data));
  std::vector<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* name = names; name; name = name->next)
      chosen.emplace_back(static_cast<const char*>(name->data));
    g_slist_free_full(names, g_free);
  }
  // The names are read before this unref, which releases the dialog made in choosePath.
  g_object_unref(dialog);
  pending->completion(std::move(chosen));
}

}  // namespace

GtkDesktopHost::GtkDesktopHost(std::string resourceFolder, std::function<GtkWindow*()> mainWindow)
    : resourceFolder_(std::move(resourceFolder)), mainWindow_(std::move(mainWindow)) {}

void GtkDesktopHost::revealInFileViewer(const std::string& path) {
  std::unique_ptr<GFile, GObjectUnref> file(g_file_new_for_path(path.c_str()));
  std::unique_ptr<GFile, GObjectUnref> parent(g_file_get_parent(file.get()));
  std::unique_ptr<char, GFree> fileUri(g_file_get_uri(file.get()));
  std::unique_ptr<char, GFree> folderUri(g_file_get_uri(parent ? parent.get() : file.get()));
  // The URIs are copied into the Reveal before the GFree deleters release the original strings at
  // the end of this function.
  auto* reveal = new Reveal{fileUri.get(), folderUri.get()};
  // Async GIO calls report to the context of the thread that starts them: start them on the main one.
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, &onSessionBus, data);
        return G_SOURCE_REMOVE;
      },
      reveal);
}

void GtkDesktopHost::choosePath(const library::PathRequest& request,
                                std::function<void(std::vector<std::string> chosen)> completion) {
  // With no window, the panel is shown with no transient parent.
  GtkWindow* parent = mainWindow_ ? mainWindow_() : nullptr;
  const GtkFileChooserAction action =
      request.chooseFolders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, request.allowMultiple);
  // An empty start path leaves the panel's own default folder.
  if (!request.startPath.empty()) gtk_file_chooser_set_current_folder(chooser, request.startPath.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(&onPanelResponse),
                   new PanelResponse{std::move(completion)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace tovi::host
