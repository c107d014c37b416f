#pragma once
// The loudness of one media file, measured in process with FFmpeg's libraries: the default audio
// stream (chosen as the ffmpeg program chooses it for an output), decoded alone, converted to 16-bit
// samples and passed through the "volumedetect" filter. The texts are what the filter logs after
// "max_volume: " and "mean_volume: ", unchanged (for example "-18.1 dB\n"), so they equal the
// figures of `ffmpeg -i FILE -filter:a volumedetect -f null /dev/null` byte for byte.
//
// Only regular files are opened, always as "file:" + path with no other protocol allowed: a name
// with ":" is never a protocol, and a playlist inside the file cannot reach the network.
//
// The filter's lines are caught by a process-wide FFmpeg log callback that routes by filter context
// on the measuring thread; every other message of the process goes to FFmpeg's default output as
// before.

#include <chrono>
#include <string>

#include "library/measurement_watch.h"
#include "platform/result.h"

namespace tovi::library {

struct AudioLevels {
  std::string maxVolume;   // the text after "max_volume: "
  std::string meanVolume;  // the text after "mean_volume: "
};

// Measures the file on the calling thread. An error says why there are no levels (not a regular
// file, not media, no audio stream, no samples, abandoned).
Result<AudioLevels> measureAudioLevels(const std::string& path, MeasurementWatch& watch);

// An analysis that reads nothing for this long is abandoned (a stalled mount, a damaged file that a
// demuxer scans for ever).
inline constexpr std::chrono::seconds kAudioLevelStallLimit{60};

// Measures on a thread of its own and waits (a blocking wait the interpretation queue knows of),
// giving up without levels once the measurement has made no progress for stallLimit.
Result<AudioLevels> measureAudioLevelsWatched(
    const std::string& path, std::chrono::steady_clock::duration stallLimit = kAudioLevelStallLimit);

}  // namespace tovi::library
