// Playback figures: frames delivered per second at 1080p60 headless and at 1080p30 into the GTK view of
// a mapped window (under Xvfb), with the frames lost (libvlc's counts and the sink's), CPU time per frame
// beside the ffmpeg program decoding the same file, the time from play to the first painted frame, and the
// sync offset of two tabs over 10 runs, and media tab calls per second from a script loop.

#include <gtk/gtk.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "media/tab_media.h"
#include "platform/activity_monitor.h"
#include "platform/debug_log.h"
#include "platform/frame_marker.h"
#include "platform/glib_main_queue.h"
#include "platform/gtk/gtk_video_view.h"
#include "platform/gtk/gtk_views.h"
#include "platform/recording_video_view.h"
#include "platform/run_loop_main_queue.h"
#include "platform/vlc/vlc_media_player.h"
#include "script_call_rate.h"

using namespace std::chrono_literals;
using namespace tovi;
using Clock = std::chrono::steady_clock;

namespace {

// Reads everything the command writes to stdout until fread returns 0; returns an empty string
// when popen fails.
std::string runAndCapture(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    ::pclose(pipe);
  }
  return output;
}

// Makes a test clip of `size` at `rate` frames per second lasting `seconds`, with a 440 Hz tone. A
// 120 × 40 patch drawn with frameMarkerLumaExpression is overlaid at the top left, and -g rate
// keeps keyframes at most `rate` frames apart. Returns true only when ffmpeg exits 0.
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

// Sums user and system time of this process; the seconds and microseconds parts are added
// separately, then combined.
double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What one playback figure needs of the view it plays into and of the loop that runs its main thread.
struct PlaybackTarget {
  platform::MainQueue* mainQueue;
  std::shared_ptr<platform::VideoView> video;
  // Runs the main loop until the predicate holds or the deadline passes.
  std::function<bool(const std::function<bool()>&, Clock::time_point)> runUntil;
};

void playbackFigures(const char* label, const std::filesystem::path& file, int frames,
                     PlaybackTarget target) {
  // libvlc's warnings about late pictures tell where lost frames went.
  std::atomic<int> lateWarnings{0};
  // The previous observer is kept and put back once the figure is taken.
  auto previousObserver = platform::setDebugLogObserver([&](std::string_view line) {
    if (line.find("late") != std::string_view::npos) lateWarnings.fetch_add(1);
  });
  auto player = platform::VlcMediaPlayer::create(*target.mainQueue);
  auto sink = target.video->frameSink();
  player->setVideoSink(sink);
  bool ended = false;
  player->setStateObserver([&](platform::PlayerState state) {
    // Once ended, a later notification handled in the same loop iteration must not hide it.
    if (state == platform::PlayerState::ended) ended = true;
  });
  player->setMedia(player->mediaFromPath(file.string()));
  double cpuBefore = cpuSeconds();
  auto started = Clock::now();
  player->play();
  // Two waits: up to 20 s for the sink's first frame, which marks the time from play to first
  // frame, then up to 60 s for the ended state.
  target.runUntil([&] { return sink->deliveredFrames() > 0; }, Clock::now() + 20s);
  auto firstFrame = Clock::now();
  target.runUntil([&] { return ended; }, Clock::now() + 60s);
  auto finished = Clock::now();
  double cpu = cpuSeconds() - cpuBefore;
  auto stats = player->statistics();
  player.reset();
  platform::setDebugLogObserver(previousObserver);
  // Frames per second are counted from the first frame to the end, so startup is left out: 600
  // frames over 10 s prints 60.0.
  double seconds = std::chrono::duration<double>(finished - firstFrame).count();
  std::printf("%s: play to first frame %.0f ms\n", label,
              std::chrono::duration<double, std::milli>(firstFrame - started).count());
  std::printf("%s: %.1f frames/s delivered (%llu of %d), %llu unpainted by the view\n", label,
              static_cast<double>(sink->deliveredFrames()) / seconds,
              static_cast<unsigned long long>(sink->deliveredFrames()), frames,
              static_cast<unsigned long long>(sink->unpaintedFrames()));
  std::printf("%s: libvlc decoded %d, displayed %d, lost %d (%d late-picture warnings)\n", label,
              stats.decodedVideo, stats.displayedPictures, stats.lostPictures, lateWarnings.load());
  std::printf("%s: CPU %.2f ms per frame delivered (process: decoding, conversion, painting)\n", label,
              cpu * 1000 / std::max<double>(1, static_cast<double>(sink->deliveredFrames())));
}

// ffmpeg -benchmark writes utime= and stime= to stderr, which 2>&1 merges into the captured
// output, and the number after each 6-character key is read with atof. Without utime nothing is
// printed; without stime it counts as 0. Utime 3.0 and stime 0.6 over 600 frames give 6.00 ms per
// frame.
void ffmpegFigure(const char* label, const std::filesystem::path& file, int frames) {
  std::string bench =
      runAndCapture("ffmpeg -nostdin -hide_banner -benchmark -i '" + file.string() + "' -an -f null - 2>&1");
  auto at = bench.find("utime=");
  if (at == std::string::npos) return;
  double utime = std::atof(bench.c_str() + at + 6);
  auto sAt = bench.find("stime=");
  double stime = sAt != std::string::npos ? std::atof(bench.c_str() + sAt + 6) : 0;
  std::printf("%s: ffmpeg -benchmark decoding the same file: CPU %.2f ms per frame\n", label,
              (utime + stime) * 1000 / frames);
}

void headlessFigures(const std::filesystem::path& file, int frames) {
  // The headless queue runs its own loop through runUntil, and the recording view takes frames on
  // it.
  platform::RunLoopMainQueue mainQueue;
  auto video = platform::RecordingVideoView::create(mainQueue);
  playbackFigures("1080p60 headless", file, frames,
                  {&mainQueue, video, [&](const std::function<bool()>& done, Clock::time_point deadline) {
                     return mainQueue.runUntil(done, deadline);
                   }});
  ffmpegFigure("1080p60", file, frames);
}

// The GTK video view in a 1280x720 window mapped by the window manager, painting every frame it is asked to.
void displayFigures(const std::filesystem::path& file, int frames) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::printf("1080p30 on a display: no display (scripts/bench.sh starts Xvfb)\n");
    return;
  }
  // Queued work goes to the default GLib context, the one the GTK loop below iterates.
  platform::GlibMainQueue mainQueue(g_main_context_default());
  platform::GtkViewSystem views;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  auto root = views.makeBox();
  gtk_container_add(GTK_CONTAINER(window), platform::GtkViewSystem::widgetOf(*root));
  auto video = platform::GtkVideoView::create(mainQueue, views.makeVideo());
  video->setFrame({0, 0, 1280, 720});
  // Flexible width and height keep the video filling the root as the window resizes.
  video->view()->setAutoresizingMask(platform::kFlexibleWidth | platform::kFlexibleHeight);
  root->addSubview(video->view());
  gtk_widget_show_all(window);
  // Polls with one non-blocking iteration, then sleeps 500 µs when nothing is pending so the wait
  // does not spin. Returns false once the deadline passes.
  auto runUntil = [](const std::function<bool()>& done, Clock::time_point deadline) {
    while (!done()) {
      if (Clock::now() > deadline) return false;
      g_main_context_iteration(nullptr, FALSE);
      if (!g_main_context_pending(nullptr)) g_usleep(500);
    }
    return true;
  };
  runUntil([&] { return gtk_widget_get_mapped(window); }, Clock::now() + 10s);
  playbackFigures("1080p30 GTK view under Xvfb", file, frames, {&mainQueue, video, runUntil});
  ffmpegFigure("1080p30", file, frames);
  video.reset();
  root.reset();
  gtk_widget_destroy(window);
  // Runs the loop for 100 ms after the window is destroyed so queued work finishes before
  // returning.
  runUntil([] { return false; }, Clock::now() + 100ms);
}

// Each run builds its own monitor, queue and two tabs on recording views. Tab 0 plays, its status
// record is copied into tab 1, and the frames both tabs paint in a one-second window are matched
// by marker.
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
    // Lets playback run one more second before the status is read.
    mainQueue.runUntil([] { return false; }, Clock::now() + 1s);
    auto record = tabs[0]->status(1);
    tabs[1]->setStatusValues(record);
    // current_time_text is read as a moment on the reference clock, and the wait below lets both
    // tabs play until 1.5 s past it.
    double moment = std::stod(record["current_time_text"].get<std::string>());
    mainQueue.runUntil([&] { return media::TabMedia::referenceSecondsNow() > moment + 1.5; },
                       Clock::now() + 30s);
    // The moment is shifted by a fixed offset into a system_clock time point so it can be compared
    // with the painted frames' wall times.
    auto wall =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(moment + 978307200.0)));
    std::map<int, std::chrono::system_clock::time_point> first[2];
    for (int i = 0; i < 2; ++i) {
      for (const auto& frame : views[i]->paintedFrames()) {
        if (frame.marker && frame.wallTime >= wall && frame.wallTime <= wall + 1s) {
          // emplace keeps the first time each marker was painted and ignores later repeats.
          first[i].emplace(*frame.marker, frame.wallTime);
        }
      }
    }
    std::vector<double> offsets;
    for (const auto& [marker, at] : first[0]) {
      auto other = first[1].find(marker);
      if (other != first[1].end()) {
        // Offsets are absolute, so it does not matter which tab painted first.
        offsets.push_back(std::abs(std::chrono::duration<double, std::milli>(at - other->second).count()));
      }
    }
    tabs[0]->closeTab();
    tabs[1]->closeTab();
    // A run with no marker painted in both tabs adds nothing to the figures.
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
  // The reported median is the median of the per-run medians; the max is the largest offset of any
  // run.
  std::printf("sync over %zu runs: median offset %.1f ms (median of runs), max %.1f ms\n", medians.size(),
              medians[medians.size() / 2], *std::max_element(maxima.begin(), maxima.end()));
}

}  // namespace

// With a file argument, only that file's playback figures (frames counted from its length at 60 or 30 fps).
int main(int argc, char** argv) {
  // A dummy audio output lets playback run without a sound device.
  platform::setPlayerCommandLineOptions({"--aout=dummy"});
  // --script-calls with a file gives only the call-rate figure.
  if (argc > 2 && std::string(argv[1]) == "--script-calls") {
    scriptCallFigures(argv[2]);
    return 0;
  }
  if (argc > 1) {
    // The frame counts assume 10 s at 60 fps and 10 s at 30 fps, as in the clips made below.
    headlessFigures(argv[1], 600);
    displayFigures(argv[1], 300);
    return 0;
  }
  auto folder = std::filesystem::temp_directory_path() / ("tovi-media-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // 10 s at 60 fps gives the 600 frames and 10 s at 30 fps the 300 frames passed below; the sync
  // clip is 20 s at 25 fps.
  if (!make(folder / "p60.mp4", "1920x1080", 60, 10) || !make(folder / "p30.mp4", "1920x1080", 30, 10) ||
      !make(folder / "sync20.mp4", "640x360", 25, 20)) {
    std::printf("ffmpeg could not make the media\n");
    return 1;
  }
  headlessFigures(folder / "p60.mp4", 600);
  displayFigures(folder / "p30.mp4", 300);
  syncFigures(folder / "sync20.mp4", 10);
  scriptCallFigures(folder / "sync20.mp4");
  std::filesystem::remove_all(folder);
  return 0;
}
