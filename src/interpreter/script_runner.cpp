/*
 * Runs one script program to its end on the calling thread. It creates an activity monitor and a
 * run-loop main queue, then builds the interpretation on them. It loads the program from the
 * listed files, or from the resources directory when none are listed, hands the parsed tree to the
 * interpretation and starts it. The caller's thread then serves the main queue until it is idle or
 * the time limit passes. The outcome tells a failed load, an abandoned run, a run whose last
 * statement never reported completion, and a completed run apart.
 */
#include "interpreter/script_runner.h"

#include <atomic>
#include <memory>

#include "frontend/program_loader.h"
#include "interpreter/interpretation.h"
#include "platform/activity_monitor.h"
#include "platform/run_loop_main_queue.h"

namespace tovi::interpreter {

using values::Ref;

RunOutcome runScriptProgram(const RunOptions& options) {
  // Left to the end of the process when the time limit abandons the run, with the queues that use them.
  auto monitorOwner = std::make_unique<platform::ActivityMonitor>();
  // The queue is given the monitor, so the monitor is made first; on a timeout both owners are
  // released together.
  auto mainQueueOwner = std::make_unique<platform::RunLoopMainQueue>(monitorOwner.get());
  platform::ActivityMonitor& monitor = *monitorOwner;
  platform::RunLoopMainQueue& mainQueue = *mainQueueOwner;
  Ref<PHPInterpretation> interpretation = PHPInterpretation::create({.monitor = &monitor,
                                                                     .workers = options.workers,
                                                                     .mainQueue = &mainQueue,
                                                                     .logSink = options.logSink,
                                                                     .diagnosticSink = options.diagnosticSink,
                                                                     .nativeGlobals = options.nativeGlobals});

  // Either loader reports through the interpretation's messages queue, so the interpretation must
  // exist before loading.
  auto program = options.files.empty()
                     ? frontend::loadProgram(options.resources, interpretation->messagesQueue())
                     : frontend::loadProgramFiles(options.files, interpretation->messagesQueue());
  if (!program) {
    // The queue is served until idle before disposal, so anything the failed load left queued
    // still runs.
    mainQueue.runUntilIdle(monitor);
    interpretation->dispose();
    return {RunStatus::loadFailed, program.error()};
  }
  std::shared_ptr<frontend::ProgramTree> tree = std::move(*program);
  for (const std::string& warning : tree->warnings) interpretation->diagnostic(warning);
  const frontend::ProgramTree* files = tree.get();  // owned by the program with it
  interpretation->setItemsMain(ScriptProgram{{&tree->root}, {tree}, [files](const frontend::ParseNode& node) {
                                               return sourcePosition(*files, node);
                                             }});
  if (options.beforeStart) options.beforeStart(*interpretation);

  // Shared ownership lets the completion callback outlive this function when a timed-out run is
  // abandoned with the interpretation still alive.
  auto completed = std::make_shared<std::atomic<bool>>(false);
  interpretation->start([completed] { completed->store(true, std::memory_order_release); });

  std::optional<platform::RunLoopMainQueue::Clock::time_point> deadline;
  if (options.timeout) deadline = platform::RunLoopMainQueue::Clock::now() + *options.timeout;
  // With no timeout the deadline stays empty. A false result is taken as the wait ending with work
  // still pending.
  if (!mainQueue.runUntilIdle(monitor, deadline)) {
    // Still running: the interpretation (and its workers) are left to the end of the process.
    interpretation.leak();
    (void)mainQueueOwner.release();
    (void)monitorOwner.release();
    return {RunStatus::timedOut, {}};
  }
  if (options.afterEnd) options.afterEnd(*interpretation);
  interpretation->dispose();
  interpretation = nullptr;
  // The acquire load pairs with the release store in the start callback. An idle queue without
  // that store means the last statement never finished.
  if (!completed->load(std::memory_order_acquire)) {
    return {RunStatus::notCompleted, "the program's last statement never finished"};
  }
  return {RunStatus::completed, {}};
}

}  // namespace tovi::interpreter
