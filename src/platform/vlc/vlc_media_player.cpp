/*
 * Drives a libvlc media player behind the MediaPlayer interface, with every player in the process
 * sharing one libvlc instance that is made on first use. Each VlcMediaPlayer owns a Core holding
 * the libvlc player, the loaded media and the frame targets. libvlc's event thread records the
 * state under Core's mutex and posts the rest to the main queue through a weak reference, so an
 * event arriving after the player is gone does nothing. Seeks are kept as a pending time or
 * position and applied once the player is seekable, either at once or on a later event. Decoded
 * pictures go straight into a VideoFrameSink as single-plane RV32 buffers through the format, lock
 * and display callbacks.
 */
#include "platform/vlc/vlc_media_player.h"

#include <glib.h>
#include <vlc/vlc.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/debug_log.h"
#include "platform/video_frame_sink.h"

namespace tovi::platform {
namespace {

// Passed to libvlc_new ahead of the command line options and listed first by instanceOptions, so
// both keep the same order.
const char* const kFixedOptions[] = {"--no-sub-autodetect-file", "--sub-track=100", "--freetype-opacity=0"};

// The options are stored so that instanceOptions reports what the instance was created with,
// rather than reading playerCommandLineOptions again.
struct ProcessInstance {
  // -- protected by mutex
  std::mutex mutex;
  std::vector<std::string> extraOptions;  // taken from the command line options at creation
  libvlc_instance_t* instance = nullptr;  // lives as long as the process
};

// A function-local static, so it is built on first use and its initialisation is thread-safe.
ProcessInstance& processInstance() {
  static ProcessInstance process;
  return process;
}

// Messages below warning level are dropped, and longer ones are cut to 1023 characters by
// vsnprintf.
void logToDebugLog(void*, int level, const libvlc_log_t*, const char* format, va_list arguments) {
  if (level < LIBVLC_WARNING) return;
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  debugLog(std::string("libvlc: ") + text);
}

// The first call creates the instance under the lock, so concurrent first calls build only one; a
// failure leaves it null, and the next call tries again.
libvlc_instance_t* sharedInstance() {
  ProcessInstance& process = processInstance();
  std::lock_guard lock(process.mutex);
  if (process.instance != nullptr) return process.instance;
  process.extraOptions = playerCommandLineOptions();
  std::vector<const char*> arguments(std::begin(kFixedOptions), std::end(kFixedOptions));
  // These pointers point into process.extraOptions, which does not change while libvlc_new reads
  // them.
  for (const std::string& option : process.extraOptions) arguments.push_back(option.c_str());
  process.instance = libvlc_new(static_cast<int>(arguments.size()), arguments.data());
  if (process.instance == nullptr) {
    debugLog("libvlc: the instance could not be created");
    return nullptr;
  }
  libvlc_log_set(process.instance, logToDebugLog, nullptr);
  return process.instance;
}

// Frame callbacks: the picture id handed to libvlc is the sink's slot, shifted so it is never null.
void* encodeSlot(int slot) {
  // Slot 0 becomes the pointer value 2, and decodeSlot subtracts the 2 again.
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(slot) + 2);
}
int decodeSlot(void* picture) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(picture) - 2);
}

// What the format callback needs: the sink, and the media whose pictures come (to learn their size).
struct FrameTarget {
  std::shared_ptr<VideoFrameSink> sink;
  std::atomic<libvlc_media_t*> media{nullptr};  // replaced only while the player is stopped
};

// libvlc offers the decoder's buffer size, which may exceed the picture (padding rows); the picture
// size is the video track's.
void sourceSize(libvlc_media_t* media, unsigned* width, unsigned* height) {
  // Without media, the size the decoder offered is kept.
  if (media == nullptr) return;
  libvlc_media_track_t** tracks = nullptr;
  // Only the first video track with a nonzero size is used; a count of zero leaves the offered
  // size as it is.
  unsigned count = libvlc_media_tracks_get(media, &tracks);
  for (unsigned i = 0; i < count; ++i) {
    if (tracks[i]->i_type == libvlc_track_video && tracks[i]->video->i_width > 0 &&
        tracks[i]->video->i_height > 0) {
      *width = tracks[i]->video->i_width;
      *height = tracks[i]->video->i_height;
      break;
    }
  }
  // The track array belongs to libvlc and is handed back with the count it returned.
  if (tracks != nullptr) libvlc_media_tracks_release(tracks, count);
}

// Pictures of a hardware decoder stay in its surfaces; no chain of libvlc converts them to memory here
// (VA-API, VDPAU). libvlc offers them first when such a decoder opens.
bool isHardwareSurface(const char* chroma) {
  // Only the first four bytes of chroma are compared, so it need not end in a null byte.
  static const char* const kSurfaces[] = {"VAOP", "VAO0", "VDV0", "VDV2", "VDV4", "VDO "};
  return std::any_of(std::begin(kSurfaces), std::end(kSurfaces),
                     [chroma](const char* surface) { return std::memcmp(chroma, surface, 4) == 0; });
}

// Format callback: it answers with a single-plane RV32 layout at the track's size, the pitch the
// sink chooses, and the sink's buffer count.
unsigned formatFrames(void** opaque, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                      unsigned* lines) {
  // opaque starts as the FrameTarget given in setVideoSink.
  auto* target = static_cast<FrameTarget*>(*opaque);
  VideoFrameSink* sink = target->sink.get();
  *opaque = sink;  // the frame callbacks get the sink itself
  const std::string offered =
      std::string(chroma, 4) + " " + std::to_string(*width) + "x" + std::to_string(*height);
  if (isHardwareSurface(chroma)) {
    // Refused at once: libvlc falls back to decoding in software without searching for a converter.
    debugLog("libvlc video format: offered " + offered + ", refused (hardware surfaces)");
    return 0;
  }
  // Example: a decoder offering 1920x1088 for a 1920x1080 track ends at 1920 by 1080, so the
  // padding rows are not shown.
  sourceSize(target->media.load(), width, height);
  debugLog("libvlc video format: offered " + offered + ", taken RV32 " + std::to_string(*width) + "x" +
           std::to_string(*height));
  std::memcpy(chroma, "RV32", 4);
  // The sink prepares its buffers for this size and returns the row stride in bytes, which libvlc
  // uses for the one plane.
  pitches[0] = sink->configure(*width, *height);
  lines[0] = *height;
  return VideoFrameSink::kBufferCount;
}

// formatFrames allocates nothing, so nothing is freed here.
void cleanupFrames(void*) {}

// The slot the sink reports travels to displayFrame as the picture id.
void* lockFrame(void* opaque, void** planes) {
  int slot = 0;
  planes[0] = static_cast<VideoFrameSink*>(opaque)->acquireForDecoding(slot);
  return encodeSlot(slot);
}

void unlockFrame(void*, void*, void* const*) {}

void displayFrame(void* opaque, void* picture) {
  static_cast<VideoFrameSink*>(opaque)->publish(decodeSlot(picture));
}

// Events that carry no state, such as a change of seekability, map to nothing; onEvent still posts
// them so that a pending seek can be retried.
PlayerState stateFromEvent(int type) {
  switch (type) {
    case libvlc_MediaPlayerOpening:
      return PlayerState::opening;
    case libvlc_MediaPlayerPlaying:
      return PlayerState::playing;
    case libvlc_MediaPlayerPaused:
      return PlayerState::paused;
    case libvlc_MediaPlayerStopped:
      return PlayerState::stopped;
    case libvlc_MediaPlayerEndReached:
      return PlayerState::ended;
    case libvlc_MediaPlayerEncounteredError:
      return PlayerState::error;
    default:
      return PlayerState::nothing;
  }
}

// create attaches this list and ~Core detaches the same list, so the two stay in step.
const libvlc_event_type_t kObservedEvents[] = {
    libvlc_MediaPlayerOpening,        libvlc_MediaPlayerPlaying,    libvlc_MediaPlayerPaused,
    libvlc_MediaPlayerStopped,        libvlc_MediaPlayerEndReached, libvlc_MediaPlayerEncounteredError,
    libvlc_MediaPlayerSeekableChanged};

}  // namespace

// Posted tasks hold only weak references, so the owning VlcMediaPlayer decides when the Core is
// destroyed.
struct VlcMediaPlayer::Core {
  // -- immutable after create
  MainQueue* mainQueue = nullptr;
  // Belongs to the process instance and is never released here.
  libvlc_instance_t* instance = nullptr;
  libvlc_media_player_t* player = nullptr;
  // Lets onEvent, which is given only the raw Core pointer, post a weak reference.
  std::weak_ptr<Core> self;

  // -- used under the owner's player lock (never from libvlc's threads)
  std::vector<std::unique_ptr<FrameTarget>> targets;  // every sink given; released after the player
  libvlc_media_t* media = nullptr;                    // retained while loaded
  std::optional<MediaItem> mediaItem;
  int volume = 100;

  // -- protected by mutex (libvlc's event thread writes the state)
  mutable std::mutex mutex;
  PlayerState state = PlayerState::nothing;
  std::function<void(PlayerState)> observer;
  // At most one of the two is set: setTime clears the position and setPosition clears the time.
  std::optional<std::int64_t> pendingTime;
  std::optional<double> pendingPosition;

  // Detaching first stops events that refer to this Core; the player is stopped and released
  // before the member destructors free targets and, with them, the sinks.
  ~Core() {
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
    for (libvlc_event_type_t type : kObservedEvents) libvlc_event_detach(events, type, onEvent, this);
    libvlc_media_player_stop(player);
    libvlc_media_player_release(player);
    if (media != nullptr) libvlc_media_release(media);
    // The sinks go only now: no frame callback can run any more.
  }

  // Runs on libvlc's event thread and only records the state; everything that calls libvlc or the
  // observer is deferred to the main queue.
  static void onEvent(const libvlc_event_t* event, void* data) {
    auto* core = static_cast<Core*>(data);
    PlayerState state = stateFromEvent(event->type);
    if (state != PlayerState::nothing) {
      std::lock_guard lock(core->mutex);
      core->state = state;
    }
    std::weak_ptr<Core> weakCore = core->self;
    // If the player is destroyed before the task runs, lock fails and the task does nothing.
    core->mainQueue->post([weakCore, state] {
      if (auto core = weakCore.lock()) core->onMainThread(state);
    });
  }

  // The pending seek is retried on every event, including those without a state.
  void onMainThread(PlayerState changed) {
    applyPendingSeek();
    if (changed == PlayerState::nothing) return;
    // The observer is copied and called outside the mutex, so it can call state or
    // setStateObserver without deadlocking on the non-recursive mutex.
    std::function<void(PlayerState)> observerCopy;
    {
      std::lock_guard lock(mutex);
      observerCopy = observer;
    }
    if (observerCopy) observerCopy(changed);
  }

  // The pending values are taken only while the player is seekable; otherwise they stay for a
  // later event.
  void applyPendingSeek() {
    std::optional<std::int64_t> time;
    std::optional<double> position;
    {
      std::lock_guard lock(mutex);
      if (!pendingTime && !pendingPosition) return;
      if (!libvlc_media_player_is_seekable(player)) return;
      std::swap(time, pendingTime);
      std::swap(position, pendingPosition);
    }
    if (position) {
      // A position is a time of the known length: libvlc's own position seek lands only near it.
      libvlc_time_t length = libvlc_media_player_get_length(player);
      if (length > 0) {
        // Example: position 0.25 with a length of 120000 ms seeks to time 30000.
        time = static_cast<std::int64_t>(*position * static_cast<double>(length));
      } else {
        // Without a known length, the fraction goes to libvlc as a float position.
        libvlc_media_player_set_position(player, static_cast<float>(*position));
      }
    }
    if (time) libvlc_media_player_set_time(player, *time);
  }
};

// Before the instance exists, this reports the options it would be created with now; after that,
// the ones it was created with.
std::vector<std::string> VlcMediaPlayer::instanceOptions() {
  std::vector<std::string> options(std::begin(kFixedOptions), std::end(kFixedOptions));
  ProcessInstance& process = processInstance();
  std::lock_guard lock(process.mutex);
  std::vector<std::string> extras =
      process.instance != nullptr ? process.extraOptions : playerCommandLineOptions();
  options.insert(options.end(), extras.begin(), extras.end());
  return options;
}

// Returns null when the shared instance or the player cannot be made; self is set before the
// events are attached because onEvent reads it.
std::unique_ptr<VlcMediaPlayer> VlcMediaPlayer::create(MainQueue& mainQueue) {
  libvlc_instance_t* instance = sharedInstance();
  if (instance == nullptr) return nullptr;
  libvlc_media_player_t* player = libvlc_media_player_new(instance);
  if (player == nullptr) return nullptr;
  auto core = std::make_shared<Core>();
  core->mainQueue = &mainQueue;
  core->instance = instance;
  core->player = player;
  core->self = core;
  libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
  for (libvlc_event_type_t type : kObservedEvents)
    libvlc_event_attach(events, type, Core::onEvent, core.get());
  return std::unique_ptr<VlcMediaPlayer>(new VlcMediaPlayer(std::move(core)));
}

VlcMediaPlayer::~VlcMediaPlayer() = default;

// Each sink gets a new FrameTarget carrying the loaded media, appended to targets; only the last
// target is updated by later setMedia and play calls. A null sink removes the frame callbacks and
// keeps the targets.
void VlcMediaPlayer::setVideoSink(std::shared_ptr<VideoFrameSink> sink) {
  if (sink) {
    auto target = std::make_unique<FrameTarget>();
    target->sink = std::move(sink);
    target->media.store(core_->media);
    libvlc_video_set_callbacks(core_->player, lockFrame, unlockFrame, displayFrame, target.get());
    // With format callbacks set, libvlc asks formatFrames for the picture layout.
    libvlc_video_set_format_callbacks(core_->player, formatFrames, cleanupFrames);
    core_->targets.push_back(std::move(target));
  } else {
    libvlc_video_set_callbacks(core_->player, nullptr, nullptr, nullptr, nullptr);
  }
}

void VlcMediaPlayer::setStateObserver(std::function<void(PlayerState)> observer) {
  std::lock_guard lock(core_->mutex);
  core_->observer = std::move(observer);
}

// When GLib cannot turn the path into a file URI, for example because it is relative, the url
// stays empty.
MediaItem VlcMediaPlayer::mediaFromPath(const std::string& path) {
  MediaItem item{path, {}};
  if (gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
    item.url = uri;
    g_free(uri);
  }
  return item;
}

// Pending seeks belong to the old media and are dropped first.
void VlcMediaPlayer::setMedia(std::optional<MediaItem> media) {
  {
    std::lock_guard lock(core_->mutex);
    core_->pendingTime.reset();
    core_->pendingPosition.reset();
  }
  // Stopped, no picture of the previous media can be on its way any more.
  libvlc_media_player_stop(core_->player);
  // A path libvlc cannot wrap gives null, which unloads the player and leaves mediaItem empty.
  libvlc_media_t* item = media ? libvlc_media_new_path(core_->instance, media->path.c_str()) : nullptr;
  libvlc_media_player_set_media(core_->player, item);
  // Only the newest target is updated because it is the one the callbacks receive.
  if (!core_->targets.empty()) core_->targets.back()->media.store(item);
  // The old media is released only after the player has taken the new one.
  if (core_->media != nullptr) libvlc_media_release(core_->media);
  core_->media = item;
  core_->mediaItem = item != nullptr ? std::move(media) : std::nullopt;
}

std::optional<MediaItem> VlcMediaPlayer::media() const {
  return core_->mediaItem;
}

// Nothing while no media is loaded or while libvlc reports a length of 0 or less.
MediaTime VlcMediaPlayer::length() const {
  libvlc_time_t length = libvlc_media_player_get_length(core_->player);
  if (!core_->mediaItem || length <= 0) return std::nullopt;
  return length;
}

// An ended or failed player is stopped before it starts again. From a stopped state with a pending
// time, the media is reloaded with a start-time option.
void VlcMediaPlayer::play() {
  // An ended player does not start again by itself.
  libvlc_state_t state = libvlc_media_player_get_state(core_->player);
  if (state == libvlc_Ended || state == libvlc_Error) {
    libvlc_media_player_stop(core_->player);
    state = libvlc_Stopped;
  }
  // A time set before the start is where the start is, so no frame before it is shown.
  if ((state == libvlc_NothingSpecial || state == libvlc_Stopped) && core_->mediaItem) {
    std::optional<std::int64_t> startTime;
    {
      std::lock_guard lock(core_->mutex);
      // Taking the time clears it, so applyPendingSeek does not seek again after the start.
      std::swap(startTime, core_->pendingTime);
    }
    if (startTime) {
      libvlc_media_t* item = libvlc_media_new_path(core_->instance, core_->mediaItem->path.c_str());
      if (item != nullptr) {
        // Example: a pending 90500 ms becomes ":start-time=90.500000", in seconds.
        std::string option = ":start-time=" + std::to_string(static_cast<double>(*startTime) / 1000.0);
        libvlc_media_add_option(item, option.c_str());
        libvlc_media_player_set_media(core_->player, item);
        if (!core_->targets.empty()) core_->targets.back()->media.store(item);
        libvlc_media_release(core_->media);
        core_->media = item;
      }
    }
  }
  libvlc_media_player_play(core_->player);
  // Applied after play so that an audio output created by the start also gets the volume.
  libvlc_audio_set_volume(core_->player, core_->volume);
}

void VlcMediaPlayer::pause() {
  // Sets pause on rather than toggling it, so a second call keeps the player paused.
  libvlc_media_player_set_pause(core_->player, 1);
}

bool VlcMediaPlayer::canPause() const {
  return libvlc_media_player_can_pause(core_->player) != 0;
}

bool VlcMediaPlayer::isPlaying() const {
  return libvlc_media_player_is_playing(core_->player) != 0;
}

// The value the event thread last recorded; libvlc is not queried.
PlayerState VlcMediaPlayer::state() const {
  std::lock_guard lock(core_->mutex);
  return core_->state;
}

MediaTime VlcMediaPlayer::time() const {
  libvlc_time_t time = libvlc_media_player_get_time(core_->player);
  // A negative time is mapped to nothing.
  if (time < 0) return std::nullopt;
  return time;
}

// Replaces any pending position. The seek happens at once if the player can seek, otherwise on a
// later event.
void VlcMediaPlayer::setTime(std::int64_t milliseconds) {
  {
    std::lock_guard lock(core_->mutex);
    core_->pendingPosition.reset();
    core_->pendingTime = milliseconds;
  }
  core_->applyPendingSeek();
}

void VlcMediaPlayer::setPosition(double fraction) {
  {
    std::lock_guard lock(core_->mutex);
    core_->pendingTime.reset();
    // Example: 1.4 is stored as 1.0 and -0.2 as 0.0.
    core_->pendingPosition = std::clamp(fraction, 0.0, 1.0);
  }
  core_->applyPendingSeek();
}

void VlcMediaPlayer::setVolume(int volume) {
  // Example: 150 becomes 100 and -5 becomes 0.
  core_->volume = std::clamp(volume, 0, 100);
  // Without an audio output yet libvlc keeps nothing to read back; play() applies it again.
  libvlc_audio_set_volume(core_->player, core_->volume);
}

int VlcMediaPlayer::volume() const {
  return core_->volume;
}

int VlcMediaPlayer::subtitleTrackCount() const {
  return libvlc_video_get_spu_count(core_->player);
}

// All counts stay 0 without loaded media or when libvlc gives no statistics for it.
VlcMediaPlayer::Statistics VlcMediaPlayer::statistics() const {
  Statistics counts;
  libvlc_media_stats_t stats{};
  if (core_->media != nullptr && libvlc_media_get_stats(core_->media, &stats)) {
    counts.decodedVideo = stats.i_decoded_video;
    counts.displayedPictures = stats.i_displayed_pictures;
    counts.lostPictures = stats.i_lost_pictures;
  }
  return counts;
}

}  // namespace tovi::platform
