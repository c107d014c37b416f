/*
 * Implements the native functions of the script object "files". Each function reads its arguments
 * from the NativeCall and checks their types itself. Unusable input or a platform failure becomes
 * a log line plus a fixed result, never a script error. Path text goes through the pure helpers of
 * file_paths.h and file access through the platform layer. Anything that needs the desktop goes
 * through the DesktopHost held by the owning PHPFiles, which may be null. init registers the
 * functions of kFunctions and then the "search" member; only "picker" leaves the calling worker,
 * posting its panel to the main queue when the interpretation has one.
 */
#include "library/files.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "interpreter/calls.h"
#include "interpreter/interpretation.h"
#include "interpreter/native_binding.h"
#include "library/database.h"
#include "library/file_paths.h"
#include "library/folder_operations.h"
#include "library/search.h"
#include "library/text_encodings.h"
#include "platform/activity_monitor.h"
#include "platform/file_system.h"
#include "platform/main_queue.h"
#include "values/text.h"

namespace tovi::library {

using values::PlainData;
using values::Ref;
using values::Value;

namespace {

// Part indexes beyond this lie past the end of any file (offsets stay below 2^63).
constexpr double kMaxFilePartIndex = static_cast<double>(std::uint64_t{1} << 45);

Value zero() {
  return Value::integer(0);
}

// The integer 1, the result writeToFile and setFilePart give when they change nothing.
Value failure() {
  return Value::integer(1);
}

// Argument index as a file-system path, or nothing when it is not text.
std::optional<std::string> pathArgument(const NativeCall& call, std::size_t index) {
  // Only text counts as a path: a number is not turned into one, so each caller treats it as a
  // missing path.
  if (!call[index].isText()) return std::nullopt;
  return call[index].toUtf8();
}

std::shared_ptr<DesktopHost> desktopOf(NativeCall& call) {
  // When the owner is not a usable PHPFiles the Ref is empty, and a PHPFiles may hold no desktop;
  // both give null, which every caller checks before use.
  Ref<PHPFiles> self = call.ownerAs<PHPFiles>();
  return self ? self->desktop() : nullptr;
}

Value readText(NativeCall& call) {
  if (!call[0].isText()) return zero();
  std::shared_ptr<DesktopHost> desktop = desktopOf(call);
  if (!desktop) return zero();
  std::u16string name(call[0].textView());
  // The type defaults to "txt" only when no second argument is passed; an empty type adds no dot,
  // so ("intro") reads intro.txt and ("intro", "") reads intro.
  const std::u16string type = call.count() < 2 ? std::u16string(u"txt") : call.text(1);
  if (!type.empty()) name += u"." + type;
  const std::string file = values::utf16ToUtf8(name);
  // The name is resolved within the resource folder; any failure there only logs and gives 0.
  Result<std::string> bytes = platform::readFileInside(desktop->resourceFolder(), file);
  if (!bytes) {
    call.log("read_text: " + bytes.error());
    return zero();
  }
  // Strict decoding gives the whole text or nothing, so invalid bytes never reach the script as a
  // partial or replaced text.
  std::optional<std::u16string> text = decodeUtf8Strict(*bytes);
  if (!text) {
    call.log("read_text: " + file + " is not UTF-8 text");
    return zero();
  }
  return Value::text(std::move(*text));
}

Value openFolder(NativeCall& call) {
  // Nothing is reported back: without text or a desktop the call does nothing and still gives 0,
  // as after a shown folder.
  if (std::optional<std::string> path = pathArgument(call, 0)) {
    if (std::shared_ptr<DesktopHost> desktop = desktopOf(call)) desktop->revealInFileViewer(*path);
  }
  return zero();
}

Value listFiles(NativeCall& call) {
  const std::optional<std::string> path = pathArgument(call, 0);
  // A path that is not text gives a new empty map, while a listing failure gives an empty list.
  if (!path) return call.makeIntoObjects(PlainData::object());
  Result<std::vector<std::string>> names = platform::listFolderNames(*path);
  if (!names) {
    call.log("list_files: " + names.error());
    return call.newList({});
  }
  std::vector<std::u16string> texts;
  texts.reserve(names->size());
  for (const std::string& name : *names) texts.push_back(values::utf8ToUtf16(name));
  // Sorted after conversion to UTF-16, so the order is by code unit: "B" (0x42) comes before "a"
  // (0x61).
  std::sort(texts.begin(), texts.end());
  std::vector<Value> items;
  items.reserve(texts.size());
  for (std::u16string& text : texts) items.push_back(Value::text(std::move(text)));
  return call.newList(std::move(items));
}

Value getExtension(NativeCall& call) {
  if (!call[0].isText()) return Value::nothing();
  return Value::text(pathExtension(call[0].textView()));
}

Value exists(NativeCall& call) {
  const std::optional<std::string> path = pathArgument(call, 0);
  return Value::integer(path && platform::pathExists(*path) ? 1 : 0);
}

// The folders the program offers before the user has chosen any: "videos" is the user's videos folder
// (XDG_VIDEOS_DIR, else the desktop's user-dirs setting), "demo" the short clips that scripts/run.sh
// makes beside the databases. The empty text when there is none.
Value userFolder(NativeCall& call) {
  const std::string kind = call[0].toUtf8();
  std::string folder;
  if (kind == "videos") {
    const char* fromEnvironment = std::getenv("XDG_VIDEOS_DIR");
    // Only an absolute XDG_VIDEOS_DIR is taken; an unset, empty or relative one falls back to the
    // GLib lookup, and a null answer there leaves folder empty.
    if (fromEnvironment && fromEnvironment[0] == '/') {
      folder = fromEnvironment;
    } else if (const char* special = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS)) {
      folder = special;
    }
  } else if (kind == "demo") {
    // The folder is only composed from databaseFolder(); whether it exists is not checked.
    folder = (databaseFolder() / "demo").string();
  } else {
    // Any other kind only logs, and the empty text is returned.
    call.log("user_folder: the kinds are \"videos\" and \"demo\"");
  }
  return Value::text(values::utf8ToUtf16(folder));
}

Value isDir(NativeCall& call) {
  const std::optional<std::string> path = pathArgument(call, 0);
  // A non-text path gives the integer 0, while a checked path gives a boolean.
  if (!path) return zero();
  return Value::boolean(platform::isDirectory(*path));
}

Value isReadable(NativeCall& call) {
  const std::optional<std::string> path = pathArgument(call, 0);
  return Value::integer(path && platform::isReadable(*path) ? 1 : 0);
}

Value appendPathFunction(NativeCall& call) {
  if (!call[0].isText() || !call[1].isText()) return zero();
  return Value::text(appendPath(call[0].textView(), call[1].textView()));
}

Value removePathComponent(NativeCall& call) {
  if (!call[0].isText()) return zero();
  // Example: "/a/b/" drops its trailing "/" and splits into path "/a" and last_component "b";
  // "/clip" gives "/" and "clip".
  PathSplit split = splitPath(call[0].textView());
  PlainData result = PlainData::object();
  result["path"] = values::utf16ToUtf8(split.folder);
  result["last_component"] = values::utf16ToUtf8(split.lastComponent);
  return call.makeIntoObjects(result);
}

Value pathComponentsFunction(NativeCall& call) {
  if (!call[0].isText()) return zero();
  std::vector<Value> items;
  for (std::u16string& component : pathComponents(call[0].textView())) {
    items.push_back(Value::text(std::move(component)));
  }
  return call.newList(std::move(items));
}

Value partitionByParentFolderFunction(NativeCall& call) {
  // Both arguments become plain data first, so the grouping runs without the interpreter and the
  // key can be a text for maps or a number for lists.
  const PlainData items = values::interpretationToJSON(call[0]);
  const PlainData key = values::interpretationToJSON(call[1]);
  return call.makeIntoObjects(
      partitionByParentFolder(items, key, [&call](std::string_view line) { call.log(line); }));
}

Value picker(NativeCall& call) {
  std::shared_ptr<DesktopHost> desktop = desktopOf(call);
  interpreter::PHPInterpretation* interpretation = call.interpretation();
  if (!desktop || !interpretation) {
    call.log("picker: no desktop to show a panel on");
    return zero();
  }
  PathRequest request;
  if (call[0].isText()) {
    // The panel starts in the folder of the given path, e.g. "/v/clip.mp4" starts in "/v", and
    // only when that folder is a directory; otherwise startPath is left unset.
    const std::string folder = values::utf16ToUtf8(splitPath(call[0].textView()).folder);
    if (platform::isDirectory(folder)) request.startPath = folder;
  }
  request.chooseFolders = call.truth(1);
  request.allowMultiple = call.truth(2);
  // Arguments 1 and 2 choose folders and allow several items; the callback may be empty, which the
  // completion reports instead of calling it.
  Ref<values::PHPScriptFunction> callback(call.function(3));

  // The run stays busy while the panel is open; the completion ends that when it has called back.
  auto busy = std::make_shared<platform::ActivityMonitor::Activity>();
  // The activity is shared, so the copy captured by the completion, not this frame, decides when
  // the hold ends; without a monitor no hold is taken.
  if (platform::ActivityMonitor* monitor = interpretation->monitor()) *busy = monitor->hold();
  // The Ref keeps the interpretation alive until the completion runs, which can be long after
  // picker has returned.
  Ref<interpreter::PHPInterpretation> owner(interpretation);
  auto completion = [owner, callback, busy](std::vector<std::string> chosen) {
    // An empty list means the panel was cancelled; of several chosen paths only the first reaches
    // the callback, as its single argument.
    if (chosen.empty()) {
      owner->diagnostic("picker: the panel was cancelled; the callback is not called");
    } else if (!callback) {
      owner->diagnostic("picker: " + chosen.front() + " was chosen, but there is no callback");
    } else {
      interpreter::callCallback(callback, {PlainData(chosen.front())});
    }
    // Released on every branch, also after a cancelled panel, so the run is never left busy.
    busy->release();
  };
  auto show = [desktop, request = std::move(request), completion = std::move(completion)]() mutable {
    desktop->choosePath(request, std::move(completion));
  };
  // With a main queue the panel opens later on the main thread and picker returns 0 at once;
  // without one choosePath runs here, and the headless host answers before picker returns.
  if (platform::MainQueue* mainQueue = interpretation->mainQueue()) {
    mainQueue->post(std::move(show));
  } else {
    show();
  }
  return zero();
}

Value writeToFile(NativeCall& call) {
  const std::optional<std::string> path = pathArgument(call, 0);
  // Both checks give 1 before anything is written, so the file keeps its content.
  if (!path || !call[1].isText()) {
    call.log("write_to_file: needs a path and a text");
    return failure();
  }
  // The text is written as UTF-8 and replaces the whole content; nothing is appended.
  Result<platform::Done> written = platform::writeFileAtomically(*path, call[1].toUtf8());
  if (!written) {
    call.log("write_to_file: " + written.error());
    return failure();
  }
  return nullText();
}

Value getFilePart(NativeCall& call) {
  const std::optional<std::string> path = pathArgument(call, 0);
  if (!path) return zero();
  // Fractions are cut toward zero, so 2.7 reads part 2. A NaN index or any index below 0 gives the
  // empty text, as does one beyond kMaxFilePartIndex, which lies past the end of any file.
  const double index = std::trunc(call.number(1));
  if (index < 0 || std::isnan(index)) return Value::text(u"");
  if (index > kMaxFilePartIndex) return Value::text(u"");
  // Example: part 3 starts at 3 × 131072 = 393216 bytes; the largest accepted index, 2^45, gives
  // 2^62, so the product cannot overflow 64 bits.
  const std::uint64_t offset = static_cast<std::uint64_t>(index) * PHPFiles::kFilePartSize;
  Result<std::string> bytes = platform::readFileRange(*path, offset, PHPFiles::kFilePartSize);
  if (!bytes) {
    call.log("get_file_part: " + bytes.error());
    // A read failure gives no value, which a script can tell apart from the empty text of an index
    // out of range.
    return Value::nothing();
  }
  return Value::text(base64EncodeText(*bytes));
}

Value setFilePart(NativeCall& call) {
  const std::optional<std::string> path = pathArgument(call, 0);
  if (!path) {
    call.log("set_file_part: the path is not text; nothing appended");
    return failure();
  }
  // The part is the third argument; strict decoding refuses any text that is not valid Base64 as a
  // whole, so a malformed part appends nothing.
  std::optional<std::string> bytes = call[2].isText() ? base64DecodeStrict(call[2].textView()) : std::nullopt;
  if (!bytes) {
    call.log("set_file_part: the part for " + *path + " is not Base64; nothing appended");
    return failure();
  }
  // Each call appends at the current end of the file and no offset is computed, so the order of
  // the calls decides where each part lands.
  Result<platform::Done> appended = platform::appendToFile(*path, *bytes);
  if (!appended) {
    call.log("set_file_part: " + appended.error());
    return failure();
  }
  return zero();
}

// The names scripts call, each bound to its function; registerNativeFunctions adds them in this
// order.
constexpr NativeFunctionEntry kFunctions[] = {
    {u"read_text", &readText},
    {u"open_folder", &openFolder},
    {u"list_files", &listFiles},
    {u"get_extension", &getExtension},
    {u"exists", &exists},
    {u"is_dir", &isDir},
    {u"user_folder", &userFolder},
    {u"is_readable", &isReadable},
    {u"append_path", &appendPathFunction},
    {u"remove_path_component", &removePathComponent},
    {u"path_components", &pathComponentsFunction},
    {u"partition_by_parent_folder", &partitionByParentFolderFunction},
    {u"picker", &picker},
    {u"write_to_file", &writeToFile},
    {u"get_file_part", &getFilePart},
    {u"set_file_part", &setFilePart},
};

}  // namespace

PHPFiles::PHPFiles(std::shared_ptr<DesktopHost> desktop) : desktop_(std::move(desktop)) {}

void PHPFiles::init(values::PHPScriptFunction& context) {
  // initNativeObject runs first so the object has its containers and interpretation before the
  // functions and the search member are added.
  initNativeObject(*this, context);
  registerNativeFunctions(*this, kFunctions);
  // The metadata search joins after the functions, as the member "search".
  Ref<PHPSearch> search = values::make<PHPSearch>();
  // The search object is initialised with the same context before it becomes a member.
  search->init(context);
  registerNativeMember(*this, u"search", std::move(search));
}

}  // namespace tovi::library
