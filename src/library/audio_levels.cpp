#include "library/audio_levels.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace tovi::library {

namespace {

constexpr std::string_view kMaxMarker = "max_volume: ";
constexpr std::string_view kMeanMarker = "mean_volume: ";

// What the measurement on this thread is listening for: the lines of its own volumedetect instance.
struct LevelCapture {
  const AVFilterContext* detector = nullptr;
  std::optional<std::string> maxVolume;
  std::optional<std::string> meanVolume;
  std::string firstError;  // FFmpeg's first error message on this measurement, for the log

  void take(const std::string& line) {
    // Only the first of each: a graph rebuilt after a format change logs its figures again.
    if (std::size_t at = line.find(kMaxMarker); at != std::string::npos && !maxVolume) {
      maxVolume = pieceAfter(line, at + kMaxMarker.size(), kMaxMarker);
    }
    if (std::size_t at = line.find(kMeanMarker); at != std::string::npos && !meanVolume) {
      meanVolume = pieceAfter(line, at + kMeanMarker.size(), kMeanMarker);
    }
  }

  // The text from `from` up to the next occurrence of the marker (the second piece of a split).
  static std::string pieceAfter(const std::string& line, std::size_t from, std::string_view marker) {
    const std::size_t next = line.find(marker, from);
    return line.substr(from, next == std::string::npos ? std::string::npos : next - from);
  }
};

thread_local LevelCapture* tCapture = nullptr;

// FFmpeg logs from the thread that calls it (our decoder and graph are single-threaded), so the
// thread's capture decides: its detector's lines are taken, the rest of a measurement's messages are
// kept out of the process's output, and other FFmpeg users in the process log as before.
void routeLog(void* context, int level, const char* format, va_list arguments) {
  LevelCapture* capture = tCapture;
  if (!capture) {
    av_log_default_callback(context, level, format, arguments);
    return;
  }
  char buffer[1024];
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  if (context && context == capture->detector) {
    capture->take(buffer);
  } else if (level <= AV_LOG_ERROR && capture->firstError.empty()) {
    capture->firstError = buffer;
    while (!capture->firstError.empty() && capture->firstError.back() == '\n') capture->firstError.pop_back();
  }
}

void installLogRoute() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(&routeLog); });
}

class ScopedCapture {
 public:
  explicit ScopedCapture(LevelCapture& capture) : previous_(tCapture) { tCapture = &capture; }
  ~ScopedCapture() { tCapture = previous_; }
  ScopedCapture(const ScopedCapture&) = delete;
  ScopedCapture& operator=(const ScopedCapture&) = delete;

 private:
  LevelCapture* previous_;
};

struct FormatCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct GraphCloser {
  void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct PacketCloser {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameCloser {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

std::string ffmpegError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

int interruptRequested(void* opaque) {
  return static_cast<MeasurementWatch*>(opaque)->abandoned.load(std::memory_order_relaxed) ? 1 : 0;
}

// The audio stream the ffmpeg program maps to an output by default: most channels, with a large
// bonus for a stream that delivered packets while the input was probed and one for the default
// disposition; the first stream wins a tie.
int defaultAudioStream(const AVFormatContext& format) {
  int best = -1;
  long long bestScore = 0;
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream& stream = *format.streams[i];
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    const long long score = stream.codecpar->ch_layout.nb_channels +
                            100000000LL * !!(stream.event_flags & AVSTREAM_EVENT_FLAG_NEW_PACKETS) +
                            5000000LL * !!(stream.disposition & AV_DISPOSITION_DEFAULT);
    if (score > bestScore) {
      bestScore = score;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// The decoded frames' parameters, as the graph's source is configured with them.
struct SourceParameters {
  int format = -1;
  int sampleRate = 0;
  AVChannelLayout layout{};

  bool matches(const AVFrame& frame) const {
    return frame.format == format && frame.sample_rate == sampleRate &&
           av_channel_layout_compare(&frame.ch_layout, &layout) == 0;
  }
};

// abuffer → volumedetect → abuffersink taking 16-bit samples only, the format of the null output's
// default audio encoder: the same conversion before the filter as the ffmpeg program makes.
class DetectorGraph {
 public:
  Result<bool> configure(const AVFrame& frame, LevelCapture& capture) {
    graph_.reset(avfilter_graph_alloc());
    if (!graph_) return Error{"out of memory for the filter graph"};
    graph_->nb_threads = 1;
    char layout[256] = "";
    std::string arguments = "time_base=1/" + std::to_string(frame.sample_rate) +
                            ":sample_rate=" + std::to_string(frame.sample_rate) + ":sample_fmt=" +
                            av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame.format));
    if (av_channel_layout_check(&frame.ch_layout) && frame.ch_layout.order != AV_CHANNEL_ORDER_UNSPEC &&
        av_channel_layout_describe(&frame.ch_layout, layout, sizeof layout) > 0) {
      arguments += std::string(":channel_layout=") + layout;
    } else {
      arguments += ":channels=" + std::to_string(frame.ch_layout.nb_channels);
    }
    AVFilterContext* detector = nullptr;
    int code = avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in",
                                            arguments.c_str(), nullptr, graph_.get());
    if (code >= 0) {
      code = avfilter_graph_create_filter(&detector, avfilter_get_by_name("volumedetect"), "volumedetect",
                                          nullptr, nullptr, graph_.get());
    }
    if (code >= 0) {
      code = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                          nullptr, graph_.get());
    }
    if (code >= 0) {
      const AVSampleFormat formats[] = {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_NONE};
      code = av_opt_set_int_list(sink_, "sample_fmts", formats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    }
    if (code >= 0) code = av_opt_set_int(sink_, "all_channel_counts", 1, AV_OPT_SEARCH_CHILDREN);
    if (code >= 0) code = avfilter_link(source_, 0, detector, 0);
    if (code >= 0) code = avfilter_link(detector, 0, sink_, 0);
    if (code >= 0) code = avfilter_graph_config(graph_.get(), nullptr);
    if (code < 0) return Error{"the filter graph failed: " + ffmpegError(code)};
    capture.detector = detector;
    parameters_.format = frame.format;
    parameters_.sampleRate = frame.sample_rate;
    av_channel_layout_uninit(&parameters_.layout);
    av_channel_layout_copy(&parameters_.layout, &frame.ch_layout);
    return true;
  }

  bool configured() const { return graph_ != nullptr; }
  bool matches(const AVFrame& frame) const { return parameters_.matches(frame); }

  // Sends a frame (null: the end) and drops what comes out.
  int push(AVFrame* frame, AVFrame& scratch) {
    const int code = av_buffersrc_add_frame_flags(source_, frame, AV_BUFFERSRC_FLAG_PUSH);
    while (av_buffersink_get_frame(sink_, &scratch) >= 0) av_frame_unref(&scratch);
    return code;
  }

  // Freeing the graph makes volumedetect log its figures.
  void close() {
    graph_.reset();
    source_ = sink_ = nullptr;
  }

  ~DetectorGraph() { av_channel_layout_uninit(&parameters_.layout); }

 private:
  std::unique_ptr<AVFilterGraph, GraphCloser> graph_;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  SourceParameters parameters_;
};

class Measurement {
 public:
  Measurement(MeasurementWatch& watch, LevelCapture& capture) : watch_(watch), capture_(capture) {}

  Result<bool> run(const std::string& path) {
    Result<bool> opened = open(path);
    if (!opened) return opened;
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    scratch_.reset(av_frame_alloc());
    if (!packet || !frame_ || !scratch_) return Error{"out of memory"};
    // Read errors end the input as its end does; decoding errors skip the packet, as ffmpeg does.
    while (av_read_frame(format_.get(), packet.get()) >= 0) {
      watch_.beat();
      if (packet->stream_index == stream_) {
        if (avcodec_send_packet(decoder_.get(), packet.get()) >= 0) {
          Result<bool> drained = drainDecoder();
          if (!drained) return drained;
        }
      }
      av_packet_unref(packet.get());
    }
    if (watch_.abandoned.load()) return Error{"abandoned: no progress"};
    avcodec_send_packet(decoder_.get(), nullptr);
    Result<bool> drained = drainDecoder();
    if (!drained) return drained;
    if (graph_.configured()) graph_.push(nullptr, *scratch_);
    graph_.close();
    return true;
  }

 private:
  Result<bool> open(const std::string& path) {
    AVFormatContext* format = avformat_alloc_context();
    if (!format) return Error{"out of memory"};
    format->interrupt_callback = {&interruptRequested, &watch_};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "scan_all_pmts", "1", 0);
    const std::string url = "file:" + path;
    int code = avformat_open_input(&format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (code < 0) return Error{"not readable as media: " + ffmpegError(code)};
    format_.reset(format);
    // Streams whose parameters stay unknown are still measured when there are any, as ffmpeg does.
    code = avformat_find_stream_info(format, nullptr);
    if (code < 0 && format->nb_streams == 0)
      return Error{"the streams could not be read: " + ffmpegError(code)};
    stream_ = defaultAudioStream(*format);
    if (stream_ < 0) return Error{"no audio stream"};
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      if (static_cast<int>(i) != stream_) format->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVStream& stream = *format->streams[stream_];
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) return Error{"no decoder for the audio stream"};
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_) return Error{"out of memory"};
    code = avcodec_parameters_to_context(decoder_.get(), stream.codecpar);
    decoder_->pkt_timebase = stream.time_base;
    decoder_->thread_count = 1;
    if (code >= 0) code = avcodec_open2(decoder_.get(), codec, nullptr);
    if (code < 0) return Error{"the audio decoder failed to open: " + ffmpegError(code)};
    return true;
  }

  Result<bool> drainDecoder() {
    while (avcodec_receive_frame(decoder_.get(), frame_.get()) >= 0) {
      // The graph is built from the first frame and rebuilt when the frames change, as ffmpeg does.
      if (!graph_.configured() || !graph_.matches(*frame_)) {
        if (graph_.configured()) {
          graph_.push(nullptr, *scratch_);
          graph_.close();
        }
        Result<bool> configured = graph_.configure(*frame_, capture_);
        if (!configured) return configured;
      }
      frame_->pts = AV_NOPTS_VALUE;
      graph_.push(frame_.get(), *scratch_);
      av_frame_unref(frame_.get());
    }
    return true;
  }

  MeasurementWatch& watch_;
  LevelCapture& capture_;
  std::unique_ptr<AVFormatContext, FormatCloser> format_;
  std::unique_ptr<AVCodecContext, CodecCloser> decoder_;
  std::unique_ptr<AVFrame, FrameCloser> frame_;
  std::unique_ptr<AVFrame, FrameCloser> scratch_;
  DetectorGraph graph_;  // declared last: closed first, while the capture is still installed
  int stream_ = -1;
};

}  // namespace

Result<AudioLevels> measureAudioLevels(const std::string& path, MeasurementWatch& watch) {
  // A FIFO or a device would block or never end; only regular files are media here.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return Error{"no such file"};
  if (!S_ISREG(status.st_mode)) return Error{"not a regular file"};
  installLogRoute();
  watch.beat();
  LevelCapture capture;
  Result<bool> outcome = [&] {
    ScopedCapture scoped(capture);
    return Measurement(watch, capture).run(path);
  }();
  if (!outcome) {
    return Error{outcome.error() + (capture.firstError.empty() ? "" : " (" + capture.firstError + ")")};
  }
  if (!capture.maxVolume || !capture.meanVolume) return Error{"the audio stream has no samples"};
  return AudioLevels{std::move(*capture.maxVolume), std::move(*capture.meanVolume)};
}

Result<AudioLevels> measureAudioLevelsWatched(const std::string& path,
                                              std::chrono::steady_clock::duration stallLimit) {
  // The measuring thread may outlive this call when abandoned: it owns its outcome.
  auto outcome = std::make_shared<std::optional<Result<AudioLevels>>>();
  const bool finished = runWithStallLimit(
      [path, outcome](MeasurementWatch& watch) { *outcome = measureAudioLevels(path, watch); }, stallLimit);
  if (!finished) return Error{"abandoned after making no progress for the stall limit"};
  return std::move(**outcome);
}

}  // namespace tovi::library
