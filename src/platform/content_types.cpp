/*
 * Maps a file's MIME type to a dotted content type, its ancestors and a kind, starting either from
 * a given MIME type or from GIO's guess for a path and first bytes. fileContentType asks GIO for a
 * content type, turns it into a MIME type and a description, and hands both to contentTypeForMime.
 * contentTypeForMime looks the MIME type up in a table, adds the family implied by its prefix,
 * then the common roots and finally the MIME type itself. Folders get fixed facts with no lookup,
 * and isProbeCandidate looks only at the resulting MIME type.
 */
#include "platform/content_types.h"

#include <gio/gio.h>

#include <array>
#include <memory>
#include <mutex>

namespace tovi::platform {

namespace {

// Specific types by MIME type; their family ("public.movie", ...) follows from the MIME prefix.
struct SpecificType {
  std::string_view mime;
  std::string_view type;
};
// Matching is by exact string, so aliases need their own rows (audio/x-wav and audio/vnd.wave both
// map to one type), and an unlisted alias falls back to its family.
constexpr std::array kSpecificTypes{
    SpecificType{"video/mp4", "public.mpeg-4"},
    SpecificType{"video/quicktime", "com.apple.quicktime-movie"},
    SpecificType{"video/mpeg", "public.mpeg"},
    SpecificType{"video/mp2t", "public.mpeg-2-transport-stream"},
    SpecificType{"video/x-matroska", "org.matroska.mkv"},
    SpecificType{"video/webm", "org.webmproject.webm"},
    SpecificType{"video/x-msvideo", "public.avi"},
    SpecificType{"video/x-ms-wmv", "com.microsoft.windows-media-wmv"},
    SpecificType{"video/3gpp", "public.3gpp"},
    SpecificType{"audio/mpeg", "public.mp3"},
    SpecificType{"audio/mp4", "public.mpeg-4-audio"},
    SpecificType{"audio/x-m4a", "public.mpeg-4-audio"},
    SpecificType{"audio/aac", "public.aac-audio"},
    SpecificType{"audio/x-wav", "com.microsoft.waveform-audio"},
    SpecificType{"audio/vnd.wave", "com.microsoft.waveform-audio"},
    SpecificType{"audio/flac", "org.xiph.flac"},
    SpecificType{"audio/x-flac", "org.xiph.flac"},
    SpecificType{"audio/ogg", "org.xiph.ogg-audio"},
    SpecificType{"audio/x-vorbis+ogg", "org.xiph.ogg-audio"},
    SpecificType{"image/jpeg", "public.jpeg"},
    SpecificType{"image/png", "public.png"},
    SpecificType{"image/gif", "com.compuserve.gif"},
    SpecificType{"image/tiff", "public.tiff"},
    SpecificType{"text/plain", "public.plain-text"},
    SpecificType{"text/html", "public.html"},
    SpecificType{"application/pdf", "com.adobe.pdf"},
    SpecificType{"application/zip", "public.zip-archive"},
};

// The family of a MIME type and the family's own ancestors (most specific first).
std::vector<std::string> familyOf(std::string_view mime) {
  // Only the prefix counts, so any "video/..." type gets the movie family even when the table has
  // no row for it.
  if (mime.starts_with("video/")) return {"public.movie", "public.audiovisual-content"};
  if (mime.starts_with("audio/")) return {"public.audio", "public.audiovisual-content"};
  if (mime.starts_with("image/")) return {"public.image"};
  if (mime.starts_with("text/")) return {"public.text"};
  return {};
}

// A linear search that keeps first-insertion order; the type tree never exceeds seven entries
// here, so the cost stays small.
void appendOnce(std::vector<std::string>& list, const std::string& value) {
  for (const std::string& present : list) {
    if (present == value) return;
  }
  list.push_back(value);
}

// Takes ownership of a GLib string and frees it with g_free when the function returns; a null
// pointer yields an empty string.
std::string ownedString(gchar* text) {
  std::unique_ptr<gchar, decltype(&g_free)> owner(text, &g_free);
  return text ? std::string(text) : std::string();
}

}  // namespace

ContentTypeFacts contentTypeForMime(const std::string& mimeType, std::string kind) {
  ContentTypeFacts facts;
  facts.mimeType = mimeType;
  facts.kind = std::move(kind);
  // The loop does not break, so if a MIME type were listed twice the later row would win.
  for (const SpecificType& specific : kSpecificTypes) {
    if (specific.mime == mimeType) facts.contentType = specific.type;
  }
  std::vector<std::string> family = familyOf(mimeType);
  // Example: "video/x-flv" has no row and becomes "public.movie"; "application/json" has no family
  // either and becomes "public.data".
  if (facts.contentType.empty()) facts.contentType = family.empty() ? "public.data" : family.front();
  // Example: "video/mp4" gives public.mpeg-4, public.movie, public.audiovisual-content,
  // public.data, public.item, public.content, video/mp4; for "application/x-foo" the duplicate
  // "public.data" is dropped, leaving four entries.
  appendOnce(facts.typeTree, facts.contentType);
  for (const std::string& ancestor : family) appendOnce(facts.typeTree, ancestor);
  for (const char* common : {"public.data", "public.item", "public.content"})
    appendOnce(facts.typeTree, common);
  // An empty MIME type is left out of the tree.
  if (!mimeType.empty()) appendOnce(facts.typeTree, mimeType);
  return facts;
}

ContentTypeFacts folderContentType() {
  ContentTypeFacts facts;
  facts.contentType = "public.folder";
  facts.typeTree = {"public.folder", "public.directory", "public.item", "inode/directory"};
  facts.kind = "Folder";
  facts.mimeType = "inode/directory";
  return facts;
}

ContentTypeFacts fileContentType(const std::string& path, std::string_view head) {
  // GIO guards its MIME tables with futex-based locks that race checkers cannot see; one lock of ours
  // around the lookups makes the ordering visible and costs little next to reading the file.
  static std::mutex lookups;
  const std::lock_guard lock(lookups);
  gboolean uncertain = FALSE;
  const std::string type = ownedString(g_content_type_guess(
      path.c_str(), reinterpret_cast<const guchar*>(head.data()), head.size(), &uncertain));
  std::string mime = ownedString(g_content_type_get_mime_type(type.c_str()));
  // When GIO knows no MIME type for its guess, the file counts as opaque bytes, which
  // isProbeCandidate still accepts.
  if (mime.empty()) mime = "application/octet-stream";
  return contentTypeForMime(mime, ownedString(g_content_type_get_description(type.c_str())));
}

// Octet-stream is included so files GIO could not identify still get probed.
bool isProbeCandidate(const ContentTypeFacts& facts) {
  const std::string_view mime = facts.mimeType;
  return mime.starts_with("video/") || mime.starts_with("audio/") || mime.starts_with("image/") ||
         mime == "application/octet-stream" || mime == "application/ogg" ||
         mime == "application/x-matroska" || mime == "application/vnd.rn-realmedia" ||
         mime == "application/mxf";
}

}  // namespace tovi::platform
