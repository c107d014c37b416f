// Layout figures: recalculating a tree of 1000 boxes on headless views, the relayout after one new
// definition, a script's layout item calls among 1000 boxes, and 50 GTK views animated for 2 s (needs a
// display: run under scripts/with_display.sh; without one the GTK figures are left out). Prints one line per
// figure.

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "layout/layout_box.h"
#include "platform/gtk/gtk_views.h"
#include "platform/headless_views.h"
#include "script_items.h"

namespace {

using namespace tovi;
using Clock = std::chrono::steady_clock;

// Process CPU time from CLOCK_PROCESS_CPUTIME_ID, with seconds and nanoseconds combined into one
// double.
double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall and CPU microseconds per call of `work`, the median of the rounds.
template <typename Work>
void measure(const char* name, int rounds, Work work) {
  std::vector<double> wall;
  std::vector<double> cpu;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    work();
    wall.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    cpu.push_back((cpuSeconds() - cpuStart) * 1e6);
  }
  // Each list is sorted on its own and the element at size/2 is taken, so the wall and CPU medians
  // may come from different rounds. With 200 rounds that is index 100, the upper of the two middle
  // values.
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf("%-52s %10.1f us wall  %10.1f us cpu  (median of %d)\n", name, wall[wall.size() / 2],
              cpu[cpu.size() / 2], rounds);
}

// A root with 10 rows of 99 boxes each, the rows in a column: 1001 boxes under the root.
struct Tree {
  // Each row lays out across (orientation 1) at a set size. In each row every third box, 33 of 99,
  // is 1 wide with height_type 2, and the other 66 are 19 wide and 50 high. Only the 990 leaves go
  // into `boxes`, so index 500 is row 5, column 5.
  explicit Tree(platform::ViewSystem& views) {
    context = std::make_shared<layout::LayoutContext>(views);
    container = views.makeBox();
    container->setFrame({0, 0, 1920, 1080});
    root = std::make_shared<layout::RootLayoutBox>(context, container);
    for (int r = 0; r < 10; ++r) {
      auto row = std::make_shared<layout::LayoutBox>(context);
      row->setBox(layout::PlainData::parse(R"({"orientation":1,"width_type":1,"set_width":100,"height_type":1,
          "set_height":10})"));
      root->addChildren({row});
      for (int c = 0; c < 99; ++c) {
        auto box = std::make_shared<layout::LayoutBox>(context);
        box->setBox(layout::PlainData::parse(c % 3 == 0 ? R"({"width_type":1,"set_width":1,"height_type":2})"
                                                        : R"({"set_width":19,"height_type":1,"set_height":50,
                                                             "vertical_alignment":1})"));
        row->addChildren({box});
        boxes.push_back(box);
      }
    }
    // The views are made once the whole tree is built, then placed in the 1920 × 1080 container.
    container->addSubview(root->make());
  }

  std::shared_ptr<layout::LayoutContext> context;
  std::shared_ptr<platform::View> container;
  std::shared_ptr<layout::RootLayoutBox> root;
  std::vector<std::shared_ptr<layout::LayoutBox>> boxes;
};

void headlessFigures() {
  platform::HeadlessViewSystem views;
  Tree tree(views);
  measure("recalculateLayout, 1000-box tree (headless)", 200, [&] { tree.root->recalculateLayout(); });
  // Column 5 gives 5 % 3 = 2, so this is one of the 19-wide boxes.
  layout::LayoutBox& changed = *tree.boxes[500];
  bool wide = false;
  measure("setBox + recalculateLayout of that box", 2000, [&] {
    // Flipping the width between 40 and 19 each round makes every setBox a real change rather than
    // a repeat of the same definition.
    wide = !wide;
    changed.setBox(layout::PlainData::parse(wide ? R"({"set_width":40,"height_type":2})"
                                                 : R"({"set_width":19,"height_type":2})"));
    changed.recalculateLayout();
  });
  // The box's parent is its row, so this relayout spans one row's boxes.
  layout::LayoutBox& row = *changed.parent;
  measure("setBox + recalculateLayout of its row (100 boxes)", 1000, [&] {
    wide = !wide;
    changed.setBox(layout::PlainData::parse(wide ? R"({"set_width":40,"height_type":2})"
                                                 : R"({"set_width":19,"height_type":2})"));
    row.recalculateLayout();
  });
  measure("setBox + recalculateLayout of the whole tree", 200, [&] {
    wide = !wide;
    changed.setBox(layout::PlainData::parse(wide ? R"({"set_width":40,"height_type":2})"
                                                 : R"({"set_width":19,"height_type":2})"));
    tree.root->recalculateLayout();
  });
}

struct FrameTimes {
  // Zero means no layout phase has been seen since the last counted paint.
  gint64 layoutStart = 0;
  gint64 busy = 0;  // microseconds from the layout phase to the end of painting, summed over frames
  long frames = 0;
};

void gtkFigures() {
  // Returns false when no display can be opened, which leaves these figures out.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::printf("GTK figures: no display (run under scripts/with_display.sh)\n");
    return;
  }
  platform::GtkViewSystem views;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  auto container = views.makeBox();
  gtk_container_add(GTK_CONTAINER(window), platform::GtkViewSystem::widgetOf(*container));
  gtk_widget_show_all(window);
  while (container->frame().width != 800 || !gtk_widget_get_mapped(window)) gtk_main_iteration();

  // 50 video views in a 10 × 5 grid, animated to a grid of half the size.
  std::vector<platform::FrameTarget> targets;
  // Views start 80 px apart across and 120 px apart down at 70 × 110. Each is aimed at half its
  // position and size, shifted by (200, 150): view 23 goes from (240, 240, 70, 110) to (320, 270,
  // 35, 55).
  for (int i = 0; i < 50; ++i) {
    auto view = views.makeVideo();
    view->setFrame({(i % 10) * 80.0, (i / 10) * 120.0, 70, 110});
    container->addSubview(view);
    targets.push_back({view, {(i % 10) * 40.0 + 200, (i / 10) * 60.0 + 150, 35, 55}});
  }
  // Twenty non-blocking iterations let pending work for the new views run before timing starts.
  for (int i = 0; i < 20; ++i) gtk_main_iteration_do(FALSE);

  FrameTimes times;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
  // Captureless lambdas are turned into function pointers with + for G_CALLBACK. The layout signal
  // stamps the start, and after-paint adds the span to the total.
  const gulong layoutHandler = g_signal_connect(
      clock, "layout",
      G_CALLBACK(+[](GdkFrameClock*, FrameTimes* t) { t->layoutStart = g_get_monotonic_time(); }), &times);
  const gulong paintHandler =
      g_signal_connect_after(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, FrameTimes* t) {
                               // A paint without a stamped layout is skipped, so only frames with
                               // both phases are counted.
                               if (t->layoutStart == 0) return;
                               t->busy += g_get_monotonic_time() - t->layoutStart;
                               t->layoutStart = 0;
                               ++t->frames;
                             }),
                             &times);
  bool done = false;
  const auto start = Clock::now();
  // The completion callback sets `done`, and the loop keeps running the main loop until then, so
  // `seconds` covers the whole animation.
  views.animate(targets, {}, 2.0, {0.47f, 0.53f, 0.31f, 0.96f}, [&done] { done = true; });
  while (!done) gtk_main_iteration();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Both handlers point at the local `times`, so they are disconnected before it goes out of
  // scope.
  g_signal_handler_disconnect(clock, layoutHandler);
  g_signal_handler_disconnect(clock, paintHandler);

  const auto stats = views.tickStatistics();
  std::printf("%-52s %10.1f frames/s  (%ld frames in %.2f s, aim 60)\n", "50 GTK views animated 2 s (Xvfb)",
              static_cast<double>(times.frames) / seconds, times.frames, seconds);
  std::printf("%-52s %10.1f us\n", "  sampling the animations, per tick",
              stats.ticks == 0 ? 0.0 : stats.seconds * 1e6 / static_cast<double>(stats.ticks));
  std::printf("%-52s %10.1f us\n", "  layout and painting, per frame",
              times.frames == 0 ? 0.0 : static_cast<double>(times.busy) / static_cast<double>(times.frames));
  gtk_widget_destroy(window);
}

}  // namespace

int main() {
  headlessFigures();
  scriptItemFigures();
  gtkFigures();
  return 0;
}
