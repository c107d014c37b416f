/*
 * Probes one media file with libavformat under size, time and protocol limits, and turns what it
 * finds into kMDItem attributes. probeMedia opens the file with an interrupt callback tied to a
 * deadline and reads the stream info. It then walks the streams once, collecting media types and
 * codec names without repeats, summing bit rates per kind, and taking pixel and audio facts from
 * the first suitable stream. readTags then maps the container's tags. Library logging is silenced
 * once per process.
 */
#include "platform/media_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/metadata_dates.h"

namespace tovi::platform {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// Names people know codecs by; others keep the library's short name.
struct CodecName {
  AVCodecID id;
  std::string_view name;
};
constexpr CodecName kCodecNames[] = {
    {AV_CODEC_ID_H264, "H.264"},
    {AV_CODEC_ID_HEVC, "HEVC"},
    {AV_CODEC_ID_MPEG4, "MPEG-4 Video"},
    {AV_CODEC_ID_MPEG2VIDEO, "MPEG-2 Video"},
    {AV_CODEC_ID_MPEG1VIDEO, "MPEG-1 Video"},
    {AV_CODEC_ID_AAC, "AAC"},
    {AV_CODEC_ID_MP3, "MPEG Layer 3"},
    {AV_CODEC_ID_AC3, "AC3"},
    {AV_CODEC_ID_PCM_S16LE, "Linear PCM"},
    {AV_CODEC_ID_PCM_S24LE, "Linear PCM"},
    {AV_CODEC_ID_PCM_F32LE, "Linear PCM"},
    {AV_CODEC_ID_FLAC, "FLAC"},
    {AV_CODEC_ID_VORBIS, "Vorbis"},
    {AV_CODEC_ID_OPUS, "Opus"},
    {AV_CODEC_ID_VP8, "VP8"},
    {AV_CODEC_ID_VP9, "VP9"},
    {AV_CODEC_ID_AV1, "AV1"},
};

std::string codecName(AVCodecID id) {
  for (const CodecName& known : kCodecNames) {
    // A linear scan of the table; any codec not in it falls back to the library's short name from
    // avcodec_get_name.
    if (known.id == id) return std::string(known.name);
  }
  return avcodec_get_name(id);
}

void quietLibraries() {
  static std::once_flag once;
  // call_once sets the global log level only once, even when several threads start probing at the
  // same time.
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

int pastDeadline(void* opaque) {
  // libavformat polls this during blocking reads, and a nonzero return aborts the operation, so a
  // probe stops once kProbeTimeBudget has passed.
  return Clock::now() > *static_cast<Clock::time_point*>(opaque) ? 1 : 0;
}

void appendOnce(Json& list, const std::string& value) {
  // A linear check that keeps first-seen order; for example, two AAC audio streams add "AAC" once.
  for (const Json& present : list) {
    if (present == value) return;
  }
  list.push_back(value);
}

const char* tag(AVDictionary* tags, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
  // Missing, null and empty values all count as absent, so empty tags never become attributes.
  return entry && entry->value && *entry->value ? entry->value : nullptr;
}

// Multi-valued tags are separated by ';' or ',' in the wild.
Json splitList(std::string_view text) {
  Json list = Json::array();
  std::size_t start = 0;
  // The `<=` lets the part after the final separator be read. For example, "a; b,,c" gives ["a",
  // "b", "c"], with spaces trimmed and empty parts dropped.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(";,", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) list.push_back(std::string(part));
    // After the last part, end is text.size(), so start moves past the size and the loop ends.
    start = end + 1;
  }
  return list;
}

void readTags(AVDictionary* tags, Json& attributes) {
  struct TextTag {
    const char* tag;
    const char* attribute;
  };
  constexpr TextTag kTextTags[] = {
      {"title", "kMDItemTitle"},
      {"album", "kMDItemAlbum"},
      {"genre", "kMDItemGenre"},
      {"composer", "kMDItemComposer"},
      {"comment", "kMDItemComment"},
      {"copyright", "kMDItemCopyright"},
      {"description", "kMDItemDescription"},
  };
  for (const TextTag& text : kTextTags) {
    if (const char* value = tag(tags, text.tag)) attributes[text.attribute] = value;
  }
  Json authors = Json::array();
  // Names from the three tags are merged in this order without repeats; for example, artist "A; B"
  // and album_artist "A" give ["A", "B"].
  for (const char* key : {"artist", "author", "album_artist"}) {
    if (const char* value = tag(tags, key)) {
      for (const Json& name : splitList(value)) appendOnce(authors, name.get<std::string>());
    }
  }
  if (!authors.empty()) attributes["kMDItemAuthors"] = std::move(authors);
  if (const char* value = tag(tags, "keywords")) attributes["kMDItemKeywords"] = splitList(value);
  if (const char* value = tag(tags, "encoder"))
    attributes["kMDItemEncodingApplications"] = Json::array({value});
  if (const char* value = tag(tags, "track")) {
    // strtol reads only the leading number, so "3/12" gives 3; zero or no number adds nothing.
    const long track = std::strtol(value, nullptr, 10);
    if (track > 0) attributes["kMDItemAudioTrackNumber"] = track;
  }
  if (const char* value = tag(tags, "date")) {
    // Only the leading year of a date such as "2004-05-06" is kept.
    const long year = std::strtol(value, nullptr, 10);
    if (year > 0) attributes["kMDItemRecordingYear"] = year;
  }
  if (const char* value = tag(tags, "creation_time")) {
    // A timestamp that cannot be parsed is dropped rather than stored as text.
    if (std::optional<std::int64_t> seconds = parseIsoDateTime(value)) {
      attributes["kMDItemContentCreationDate"] = formatMetadataDate(*seconds);
    }
  }
}

}  // namespace

bool probeMedia(const std::string& path, Json& attributes) {
  quietLibraries();
  // The deadline lives in this stack frame and the interrupt callback points at it, so the context
  // must be closed before this function returns, which the Closer ensures.
  Clock::time_point deadline = Clock::now() + kProbeTimeBudget;
  AVFormatContext* context = avformat_alloc_context();
  if (!context) return false;
  context->interrupt_callback.callback = &pastDeadline;
  context->interrupt_callback.opaque = &deadline;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set_int(&options, "probesize", kProbeSizeBudget, 0);
  av_dict_set_int(&options, "analyzeduration", std::int64_t{5} * AV_TIME_BASE, 0);
  // The context is freed by a failed open.
  const std::string url = "file:" + path;
  const int opened = avformat_open_input(&context, url.c_str(), nullptr, &options);
  // The open call consumes the options it recognised; whatever is left in the dictionary is freed
  // here on success and failure alike.
  av_dict_free(&options);
  if (opened < 0) return false;
  // Closes the input on every return below, whether the probe succeeds or fails.
  struct Closer {
    AVFormatContext** context;
    ~Closer() { avformat_close_input(context); }
  } closer{&context};
  if (avformat_find_stream_info(context, nullptr) < 0) return false;

  // AV_NOPTS_VALUE marks an unknown duration; AV_TIME_BASE units become seconds, so 90500000 gives
  // 90.5.
  if (context->duration > 0 && context->duration != AV_NOPTS_VALUE) {
    attributes["kMDItemDurationSeconds"] = static_cast<double>(context->duration) / AV_TIME_BASE;
  }
  Json codecs = Json::array();
  Json mediaTypes = Json::array();
  std::int64_t audioBitRate = 0;
  std::int64_t videoBitRate = 0;
  bool sawPicture = false;
  bool sawAudio = false;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVCodecParameters* codec = context->streams[i]->codecpar;
    switch (codec->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        appendOnce(mediaTypes, "Video");
        videoBitRate += codec->bit_rate;
        // Only the first video stream with a real size sets the pixel attributes; later video
        // streams add only their bit rate and codec.
        if (!sawPicture && codec->width > 0 && codec->height > 0) {
          sawPicture = true;
          attributes["kMDItemPixelWidth"] = codec->width;
          attributes["kMDItemPixelHeight"] = codec->height;
          // Widened before multiplying so a large frame cannot overflow int; 3840 by 2160 gives
          // 8294400.
          attributes["kMDItemPixelCount"] = std::int64_t{codec->width} * codec->height;
        }
        break;
      case AVMEDIA_TYPE_AUDIO:
        appendOnce(mediaTypes, "Sound");
        audioBitRate += codec->bit_rate;
        if (!sawAudio) {
          sawAudio = true;
          if (codec->ch_layout.nb_channels > 0)
            attributes["kMDItemAudioChannelCount"] = codec->ch_layout.nb_channels;
          if (codec->sample_rate > 0) attributes["kMDItemAudioSampleRate"] = codec->sample_rate;
          int bits = codec->bits_per_raw_sample;
          // Falls back to the codec's nominal sample width when the stream leaves the raw bit
          // depth unset.
          if (bits <= 0) bits = av_get_bits_per_sample(codec->codec_id);
          if (bits > 0) attributes["kMDItemBitsPerSample"] = bits;
        }
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        appendOnce(mediaTypes, "Subtitle");
        break;
      default:
        // Streams of any other kind go straight to the next stream, so they add no codec name
        // either.
        continue;
    }
    if (codec->codec_id != AV_CODEC_ID_NONE) appendOnce(codecs, codecName(codec->codec_id));
  }
  if (!codecs.empty()) attributes["kMDItemCodecs"] = std::move(codecs);
  if (!mediaTypes.empty()) attributes["kMDItemMediaTypes"] = std::move(mediaTypes);
  if (audioBitRate > 0) attributes["kMDItemAudioBitRate"] = audioBitRate;
  if (videoBitRate > 0) attributes["kMDItemVideoBitRate"] = videoBitRate;
  // The container's overall bit rate, recorded separately from the per-stream sums above.
  if (context->bit_rate > 0) attributes["kMDItemTotalBitRate"] = context->bit_rate;
  readTags(context->metadata, attributes);
  return true;
}

}  // namespace tovi::platform
