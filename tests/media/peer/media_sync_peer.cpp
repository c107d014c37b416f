// A media tab in a process of its own, for the sync tests across processes.
//
//   media_sync_peer lead FILE   plays FILE; after 1 s prints status(1) as one line of JSON
//   media_sync_peer follow      applies the status record read from one line of standard input
//
// Both then run until 1.5 s after the record's moment and print each painted frame as
// "frame MARKER WALL_CLOCK_MICROSECONDS", then "end".

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "media/tab_media.h"
#include "platform/activity_monitor.h"
#include "platform/recording_video_view.h"
#include "platform/run_loop_main_queue.h"
#include "platform/vlc/vlc_media_player.h"

using namespace std::chrono_literals;
using namespace tovi;

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (!(mode == "lead" && argc == 3) && mode != "follow") {
    std::fprintf(stderr, "usage: media_sync_peer lead FILE | follow\n");
    return 1;
  }
  platform::setPlayerCommandLineOptions({"--aout=dummy"});
  platform::ActivityMonitor monitor;
  platform::RunLoopMainQueue mainQueue(&monitor);
  auto view = platform::RecordingVideoView::create(mainQueue);
  auto tab = media::TabMedia::create(
      {.mainQueue = &mainQueue,
       .monitor = &monitor,
       .desktop = nullptr,
       .makePlayer = [&mainQueue] { return platform::VlcMediaPlayer::create(mainQueue); },
       .isReadable = nullptr});
  tab->initWithVideoView(view);
  const auto deadline = std::chrono::steady_clock::now() + 30s;

  values::PlainData record;
  if (mode == "lead") {
    tab->playMedia(argv[2]);
    if (!mainQueue.runUntil([&] { return tab->isPlaying() && view->lastPaintedFrame(); }, deadline)) return 2;
    mainQueue.runUntil([] { return false; }, std::chrono::steady_clock::now() + 1s);
    record = tab->status(1);
    std::cout << values::writeCompactJson(record) << std::endl;
  } else {
    std::string line;
    if (!std::getline(std::cin, line)) return 2;
    record = values::PlainData::parse(line, nullptr, false);
    tab->setStatusValues(record);
  }
  if (!record.is_object() || !record.contains("current_time_text")) return 3;
  double moment = std::stod(record["current_time_text"].get<std::string>());
  mainQueue.runUntil([&] { return media::TabMedia::referenceSecondsNow() > moment + 1.5; }, deadline);
  for (const platform::PaintedFrame& frame : view->paintedFrames()) {
    if (!frame.marker) continue;
    auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(frame.wallTime.time_since_epoch()).count();
    std::cout << "frame " << *frame.marker << " " << micros << "\n";
  }
  std::cout << "end" << std::endl;
  tab->closeTab();
  return 0;
}
