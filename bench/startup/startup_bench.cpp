// Start-up: from exec to the page's first message, for `tovi` with the fixture resources of the host
// tests and for a bare WebKitGTK program showing the same page, alternately in the same run. Prints the
// median of 5 runs of each and the difference.
//
//   bench_startup            (needs a display: scripts/with_display.sh bench_startup)

#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 5;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::filesystem::path makeResources() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovi-startup-XXXXXX").string();
  std::filesystem::path folder = mkdtemp(pattern.data());
  const std::filesystem::path fixture =
      std::filesystem::path(TOVI_SOURCE_DIR) / "tests" / "host" / "data" / "app";
  std::filesystem::copy(fixture, folder, std::filesystem::copy_options::recursive);
  std::ifstream in(fixture / "app.php");
  std::stringstream text;
  text << in.rdbuf();
  std::string script = text.str();
  for (auto [from, to] : {std::pair{"{{VERSION}}", "1"},
                          {"{{WORK}}", "10"},
                          {"{{PORT}}", "0"} /* any free port */,
                          {"{{INDEXING}}", "0"},
                          {"{{WAIT_ON_MAIN}}", "0"}}) {
    script = replaceAll(script, from, to);
  }
  std::ofstream(folder / "app.php") << script;
  return folder;
}

// Starts the program and returns the seconds until a line of its output contains `marker`.
double secondsUntil(const std::vector<std::string>& argv, const std::string& marker) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  std::string output;
  double seconds = -1;
  char buffer[4096];
  while (true) {
    pollfd fd{pipeFds[0], POLLIN, 0};
    if (poll(&fd, 1, 30000) <= 0) break;
    const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
    if (output.find(marker) != std::string::npos) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      break;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(pipeFds[0]);
  if (seconds < 0) std::cerr << "no '" << marker << "' from " << argv[0] << ":\n" << output << '\n';
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The bare program: a window with a web view and the message handler, showing the page; it says
// "first message" when the page posts its first message.
int runBare(const char* uri) {
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1040, 1000);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-received::mainMessageHandler",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
                     std::puts("first message");
                     std::fflush(stdout);
                     _exit(0);
                   }),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "mainMessageHandler");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--bare") return runBare(argv[2]);
  if (!std::getenv("DISPLAY")) {
    std::cout << "startup: needs a display (run under scripts/with_display.sh)\n";
    return 0;
  }
  const std::filesystem::path resources = makeResources();
  char* uri = g_filename_to_uri((resources / "index_output.html").c_str(), nullptr, nullptr);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<double> bare;
  std::vector<double> app;
  for (int run = 0; run < kRuns; ++run) {
    bare.push_back(secondsUntil({self, "--bare", uri}, "first message"));
    app.push_back(secondsUntil(
        {TOVI_APP_BINARY, "--resources", resources.string(), "--audio-output", "dummy"}, "page ready"));
  }
  g_free(uri);
  std::filesystem::remove_all(resources);
  std::printf("startup: exec to the page's first message, median of %d\n", kRuns);
  std::printf("  bare WebKitGTK program  %.3f s\n", median(bare));
  std::printf("  tovi                    %.3f s\n", median(app));
  std::printf("  tovi over bare          %+.3f s\n", median(app) - median(bare));
  return 0;
}
