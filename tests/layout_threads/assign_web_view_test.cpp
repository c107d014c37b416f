// "assign_web_view" of a layout item: the layout's web view assigner gets the box's own view and the
// script gets what it made; without an assigner (no application window) the answer is "NULL".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interpreter/interpretation.h"
#include "layout/headless_layout_window.h"
#include "library/headless_host.h"
#include "library/native_globals.h"
#include "platform/run_loop_main_queue.h"
#include "support/script_fixtures.h"

namespace tovi::layout {
namespace {

// The box fills the window, as a rectangle of zeros does in the measurement cases. The script asks
// for web view number 3 and logs what comes back, the one line each test compares.
const char* const kProgram = R"(
$box = $object->get_layout()->make(0, ['set_rectangle' => [0, 0, 0, 0]]);
$web = $box->assign_web_view(3);
$object->log($web);
)";

// Records what the assigner saw. boxView is filled only after the run, so host can be compared
// with the box's own view. calls is expected to be 1 with an assigner and 0 without.
struct Assigned {
  platform::View* host = nullptr;
  platform::View* boxView = nullptr;
  double number = 0;
  int calls = 0;
};

// The window is made in beforeStart, once the interpretation's main queue exists, and requires
// that queue to be a RunLoopMainQueue. afterEnd reads the box's view, detaches the main layout
// item, then destroys the window.
tovi::testing::ScriptRun runWithAssigner(bool withAssigner, Assigned& assigned) {
  const std::filesystem::path path = tovi::testing::writeTemporaryScript("assign_web_view.php", kProgram);
  std::unique_ptr<HeadlessLayoutWindow> window;
  interpreter::RunOptions options;
  options.files = {path};
  options.nativeGlobals = library::nativeGlobals(library::HeadlessHost::services());
  options.beforeStart = [&](interpreter::PHPInterpretation& interpretation) {
    auto* queue = dynamic_cast<platform::RunLoopMainQueue*>(interpretation.mainQueue());
    ASSERT_NE(queue, nullptr);
    window = std::make_unique<HeadlessLayoutWindow>(*queue, 800, 600);
    if (withAssigner) {
      window->layout()->setWebViewAssigner(
          [&assigned](interpreter::PHPInterpretation&, std::shared_ptr<platform::View> host, double number) {
            assigned.host = host.get();
            assigned.number = number;
            ++assigned.calls;
            // This text becomes the script's $web, and so the logged line "a web view".
            return values::Value::text(u"a web view");
          });
    }
    window->attach(values::Ref<interpreter::PHPInterpretation>(&interpretation));
  };
  options.afterEnd = [&](interpreter::PHPInterpretation& interpretation) {
    const auto& container = window->layout()->windowContainer;
    // Guarded because a failed run may never have made the box; boxView then stays null and the
    // first test's ASSERT stops it.
    if (!container->children.empty()) assigned.boxView = container->children[0]->mainView.get();
    interpretation.setMainLayoutItem(nullptr);
    window.reset();
  };
  return tovi::testing::runCollecting(options);
}

TEST(AssignWebViewTest, TheAssignerGetsTheBoxViewAndTheScriptItsResult) {
  Assigned assigned;
  const tovi::testing::ScriptRun run = runWithAssigner(true, assigned);
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(run.lines, std::vector<std::string>{"a web view"});
  EXPECT_EQ(assigned.calls, 1);
  ASSERT_NE(assigned.boxView, nullptr);
  EXPECT_EQ(assigned.host, assigned.boxView);
  EXPECT_EQ(assigned.number, 3);
}

TEST(AssignWebViewTest, WithoutTheApplicationWindowTheAnswerIsNull) {
  Assigned assigned;
  const tovi::testing::ScriptRun run = runWithAssigner(false, assigned);
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  // Without an assigner the script still completes, logging NULL, and exactly one diagnostic names
  // the missing application window.
  EXPECT_EQ(run.lines, std::vector<std::string>{"NULL"});
  ASSERT_EQ(run.diagnostics.size(), 1u);
  EXPECT_NE(run.diagnostics[0].find("assign_web_view: script web views need the application window"),
            std::string::npos)
      << run.diagnostics[0];
  EXPECT_EQ(assigned.calls, 0);
}

}  // namespace
}  // namespace tovi::layout
