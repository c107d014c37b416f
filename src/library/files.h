#pragma once
// "files" (`PHPFiles`): the file system for scripts: text resources of the application, folder
// listings, tests of paths, paths split and joined as text, files read and appended in Base64 parts,
// atomic replacement of a file's content, and an open panel. Everything runs on the calling worker
// except the panel, which the desktop shows on the main thread.
//
// Choices where the built-ins meet input they have no result for (each failure also writes a log line):
// - a path that is not text gives 0 ("list_files": a new empty map; "get_extension": no value), except
//   that "write_to_file" and "set_file_part" report it as the failure it is (1);
// - "read_text" gives 0 for a name that resolves outside the resource folder or content that is not
//   UTF-8, never a partial text;
// - "list_files" lists names in code-unit order;
// - "set_file_part" decodes strictly and appends all or nothing: 1 on any failure, 0 on success;
// - "write_to_file" with content that is not text changes nothing and gives 1;
// - a cancelled panel calls nothing; several chosen items give the callback the first one.

#include <cstdint>
#include <memory>

#include "library/desktop_host.h"
#include "values/script_function.h"

namespace tovi::library {

class PHPFiles final : public values::PHPScriptObject {
 public:
  // The bytes of one part of "get_file_part" and "set_file_part": 128 KiB, small enough to cross the
  // text-only page bridge as one message.
  static constexpr std::uint64_t kFilePartSize = std::uint64_t{1} << 17;

  // desktop may be null: no resources, no file viewer, every panel cancelled.
  explicit PHPFiles(std::shared_ptr<DesktopHost> desktop);

  // Empty containers and the context's interpretation, then the functions in order.
  void init(values::PHPScriptFunction& context);

  const std::shared_ptr<DesktopHost>& desktop() const noexcept { return desktop_; }

 private:
  const std::shared_ptr<DesktopHost> desktop_;
};

}  // namespace tovi::library
