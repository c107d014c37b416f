// Playback figures: frames delivered per second at 1080p60 headless with the frames lost (libvlc's
// counts and the sink's), CPU time per frame beside the ffmpeg program decoding the same file, the time
// from play to the first painted frame, and the sync offset of two tabs over 10 runs.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "media/tab_media.h"
#include "platform/activity_monitor.h"
#include "platform/frame_marker.h"
#include "platform/recording_video_view.h"
#include "platform/run_loop_main_queue.h"
#include "platform/vlc/vlc_media_player.h"

using namespace std::chrono_literals;
using namespace tovi;
using Clock = std::chrono::steady_clock;

namespace {

std::string runAndCapture(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    ::pclose(pipe);
  }
  return output;
}

bool make(const std::filesystem::path& target, const std::string& size, int rate, int seconds) {
  std::string marker = std::string("[2:v]geq=lum='") + platform::frameMarkerLumaExpression() +
                       "':cb=128:cr=128[m];[0:v][m]overlay=0:0:shortest=1[v]";
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" + size +
                        ":rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds) +
                        " -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
                        " -f lavfi -i color=c=gray:size=120x40:rate=" + std::to_string(rate) +
                        ":duration=" + std::to_string(seconds) + " -filter_complex \"" + marker +
                        "\" -map '[v]' -map 1:a -c:v libx264 -preset veryfast -g " + std::to_string(rate) +
                        " -pix_fmt yuv420p -c:a aac '" + target.string() + "'";
  return std::system(command.c_str()) == 0;
}

double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void playbackFigures(const std::filesystem::path& file, int frames) {
  platform::RunLoopMainQueue mainQueue;
  auto view = platform::RecordingVideoView::create(mainQueue);
  auto player = platform::VlcMediaPlayer::create(mainQueue);
  player->setVideoSink(view->frameSink());
  bool ended = false;
  player->setStateObserver(
      [&](platform::PlayerState state) { ended = state == platform::PlayerState::ended; });
  player->setMedia(player->mediaFromPath(file.string()));
  double cpuBefore = cpuSeconds();
  auto started = Clock::now();
  player->play();
  mainQueue.runUntil([&] { return view->lastPaintedFrame().has_value(); }, Clock::now() + 20s);
  auto firstFrame = Clock::now();
  mainQueue.runUntil([&] { return ended; }, Clock::now() + 60s);
  auto finished = Clock::now();
  double cpu = cpuSeconds() - cpuBefore;
  auto sink = view->frameSink();
  auto stats = player->statistics();
  double seconds = std::chrono::duration<double>(finished - firstFrame).count();
  std::printf("1080p60 headless: play to first frame %.0f ms\n",
              std::chrono::duration<double, std::milli>(firstFrame - started).count());
  std::printf("1080p60 headless: %.1f frames/s delivered (%llu of %d), %llu unpainted by the view\n",
              static_cast<double>(sink->deliveredFrames()) / seconds,
              static_cast<unsigned long long>(sink->deliveredFrames()), frames,
              static_cast<unsigned long long>(sink->unpaintedFrames()));
  std::printf("1080p60 headless: libvlc decoded %d, displayed %d, lost %d\n", stats.decodedVideo,
              stats.displayedPictures, stats.lostPictures);
  std::printf("1080p60 headless: CPU %.2f ms per frame delivered (process, decoding and conversion)\n",
              cpu * 1000 / std::max<double>(1, static_cast<double>(sink->deliveredFrames())));
  std::string bench =
      runAndCapture("ffmpeg -nostdin -hide_banner -benchmark -i '" + file.string() + "' -an -f null - 2>&1");
  auto at = bench.find("utime=");
  if (at != std::string::npos) {
    double utime = std::atof(bench.c_str() + at + 6);
    auto sAt = bench.find("stime=");
    double stime = sAt != std::string::npos ? std::atof(bench.c_str() + sAt + 6) : 0;
    std::printf("ffmpeg -benchmark decoding the same file: CPU %.2f ms per frame\n",
                (utime + stime) * 1000 / frames);
  }
}

void syncFigures(const std::filesystem::path& file, int runs) {
  std::vector<double> medians;
  std::vector<double> maxima;
  for (int run = 0; run < runs; ++run) {
    platform::ActivityMonitor monitor;
    platform::RunLoopMainQueue mainQueue(&monitor);
    std::shared_ptr<platform::RecordingVideoView> views[2];
    std::shared_ptr<media::TabMedia> tabs[2];
    for (int i = 0; i < 2; ++i) {
      views[i] = platform::RecordingVideoView::create(mainQueue);
      tabs[i] = media::TabMedia::create(
          {.mainQueue = &mainQueue,
           .monitor = &monitor,
           .desktop = nullptr,
           .makePlayer = [&mainQueue] { return platform::VlcMediaPlayer::create(mainQueue); },
           .isReadable = nullptr});
      tabs[i]->initWithVideoView(views[i]);
    }
    tabs[0]->playMedia(file.string());
    mainQueue.runUntil([&] { return tabs[0]->isPlaying() && views[0]->lastPaintedFrame(); },
                       Clock::now() + 20s);
    mainQueue.runUntil([] { return false; }, Clock::now() + 1s);
    auto record = tabs[0]->status(1);
    tabs[1]->setStatusValues(record);
    double moment = std::stod(record["current_time_text"].get<std::string>());
    mainQueue.runUntil([&] { return media::TabMedia::referenceSecondsNow() > moment + 1.5; },
                       Clock::now() + 30s);
    auto wall =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(moment + 978307200.0)));
    std::map<int, std::chrono::system_clock::time_point> first[2];
    for (int i = 0; i < 2; ++i) {
      for (const auto& frame : views[i]->paintedFrames()) {
        if (frame.marker && frame.wallTime >= wall && frame.wallTime <= wall + 1s) {
          first[i].emplace(*frame.marker, frame.wallTime);
        }
      }
    }
    std::vector<double> offsets;
    for (const auto& [marker, at] : first[0]) {
      auto other = first[1].find(marker);
      if (other != first[1].end()) {
        offsets.push_back(std::abs(std::chrono::duration<double, std::milli>(at - other->second).count()));
      }
    }
    tabs[0]->closeTab();
    tabs[1]->closeTab();
    if (offsets.empty()) continue;
    std::sort(offsets.begin(), offsets.end());
    medians.push_back(offsets[offsets.size() / 2]);
    maxima.push_back(offsets.back());
  }
  std::sort(medians.begin(), medians.end());
  if (medians.empty()) {
    std::printf("sync: no run painted a frame in both tabs\n");
    return;
  }
  std::printf("sync over %zu runs: median offset %.1f ms (median of runs), max %.1f ms\n", medians.size(),
              medians[medians.size() / 2], *std::max_element(maxima.begin(), maxima.end()));
}

}  // namespace

int main() {
  platform::setPlayerCommandLineOptions({"--aout=dummy"});
  auto folder = std::filesystem::temp_directory_path() / ("tovi-media-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  if (!make(folder / "p60.mp4", "1920x1080", 60, 10) || !make(folder / "sync20.mp4", "640x360", 25, 20)) {
    std::printf("ffmpeg could not make the media\n");
    return 1;
  }
  playbackFigures(folder / "p60.mp4", 600);
  syncFigures(folder / "sync20.mp4", 10);
  std::filesystem::remove_all(folder);
  return 0;
}
