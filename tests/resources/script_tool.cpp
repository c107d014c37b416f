/*
 * Starts the tovi-script binary as a child process, with standard input from /dev/null and
 * standard output and standard error sent to two separate temporary files, waits for it, then
 * reads both files into a ToolRun and deletes them. The child gets this process's environment,
 * with the test's own entries replacing any variables of the same name. The other helpers give the
 * bundled resource folder and the toolkit and program files in the order a run loads them.
 */
#include "script_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tovi::resources::testing {

namespace {

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process id plus a per-call counter keeps paths apart across parallel test processes and
// repeated calls; for example, pid 4120's second call gives tovi-tool-4120-1.err.
std::filesystem::path freshOutputPath(const std::string& kind) {
  static std::atomic<int> counter{0};
  return std::filesystem::temp_directory_path() /
         ("tovi-tool-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "." + kind);
}

}  // namespace

ToolRun runScriptTool(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
  const std::filesystem::path outputPath = freshOutputPath("out");
  const std::filesystem::path errorPath = freshOutputPath("err");
  std::vector<std::string> all{TOVI_SCRIPT_BINARY};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of all, so all must stay alive and unchanged until posix_spawn
  // returns.
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The bundled program offers the user's videos folder on a first start: the machine's own is never
  // offered in a test (no XDG_VIDEOS_DIR, and a config folder without a user-dirs setting).
  std::vector<std::string> given = {
      "XDG_VIDEOS_DIR=",
      "XDG_CONFIG_HOME=" + std::filesystem::temp_directory_path().string() + "/tovi-tool-no-config"};
  given.insert(given.end(), environment.begin(), environment.end());
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    // The name keeps its '=', so an entry for TZ matches TZ=... but not TZX=...
    const std::string name = variable.substr(0, variable.find('=') + 1);
    bool replaced = false;
    // Drops an inherited variable when any given entry begins with its name.
    for (const std::string& wanted : given) replaced = replaced || wanted.rfind(name, 0) == 0;
    if (!replaced) variables.push_back(variable);
  }
  // Later entries win over earlier ones of the same name.
  for (const std::string& wanted : given) {
    const std::string name = wanted.substr(0, wanted.find('=') + 1);
    // Removes an earlier given entry of the same name, so a caller's XDG_CONFIG_HOME replaces the
    // default one set above.
    std::erase_if(variables, [&](const std::string& variable) { return variable.rfind(name, 0) == 0; });
    variables.push_back(wanted);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  pid_t child = 0;
  const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);

  ToolRun run;
  // When the spawn fails, exitCode stays -1 and the output files, which may not exist, read as
  // empty.
  if (failed == 0) {
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal also reports -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  run.output = readWhole(outputPath);
  run.errors = readWhole(errorPath);
  std::filesystem::remove(outputPath);
  std::filesystem::remove(errorPath);
  return run;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Empty text gives no lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::filesystem::path bundledResources() {
  return std::filesystem::path(TOVI_SOURCE_DIR) / "resources";
}

std::vector<std::string> toolkitFiles() {
  std::vector<std::string> files;
  for (const char* name :
       {"preg_split", "style_manager", "css_parser", "html_parser", "html_element", "dom"}) {
    files.push_back((bundledResources() / "larkspire2" / (std::string(name) + ".php")).string());
  }
  return files;
}

std::vector<std::string> programFiles() {
  std::vector<std::string> files = toolkitFiles();
  // The six toolkit files come first and these eight after them, 14 in all; tests rely on this
  // loading order.
  for (const char* name : {"live_indexing", "cinema_indexing", "audio_normalization", "display_settings",
                           "cinema", "player", "tv", "app"}) {
    files.push_back((bundledResources() / (std::string(name) + ".php")).string());
  }
  return files;
}

}  // namespace tovi::resources::testing
