#pragma once
// Content types of files as the metadata index names them: the shared-mime-info type of a file (from
// its name and its first bytes, through GIO), mapped to a dotted content type, its ancestors and a
// human-readable kind. Thread-safe.

#include <string>
#include <string_view>
#include <vector>

namespace tovi::platform {

struct ContentTypeFacts {
  std::string contentType;            // "public.mpeg-4", "public.folder", ...
  std::vector<std::string> typeTree;  // the type, its ancestors, then the MIME type
  std::string kind;                   // the shared-mime-info comment ("MPEG-4 video")
  std::string mimeType;               // "video/mp4"
};

// Facts for a folder.
ContentTypeFacts folderContentType();
// Facts for a regular file: `head` holds its first bytes (may be empty).
ContentTypeFacts fileContentType(const std::string& path, std::string_view head);
// The same from a MIME type alone (the table's mapping).
ContentTypeFacts contentTypeForMime(const std::string& mimeType, std::string kind);

// Media files (audio, video, images and containers we cannot tell apart by name) are worth probing.
bool isProbeCandidate(const ContentTypeFacts& facts);

}  // namespace tovi::platform
