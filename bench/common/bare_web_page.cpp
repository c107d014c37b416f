/*
 * Helpers for timing programs from outside. runBarePage is the child mode that loads a page in a
 * plain WebKitGTK view and exits on its first script message. secondsUntil runs a program and
 * times it until a marker appears in its output, and median picks the middle of the results.
 */
#include "common/bare_web_page.h"

#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

namespace tovi::bench {

int runBarePage(const char* uri) {
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1040, 1000);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-received::mainMessageHandler",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
                     // Flushed before _exit, which skips stdio buffers; on a pipe stdout is fully
                     // buffered, so without the flush the marker would be lost.
                     std::puts("first message");
                     std::fflush(stdout);
                     _exit(0);
                   }),
                   nullptr);
  // Registering the name creates window.webkit.messageHandlers.mainMessageHandler in the page,
  // which the marked page posts to.
  webkit_user_content_manager_register_script_message_handler(manager, "mainMessageHandler");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

double secondsUntil(const std::vector<std::string>& argv, const std::string& marker) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  // Taken before fork, so the figure includes fork and exec.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path; exit code 127 marks a failed exec.
    execv(args[0], args.data());
    _exit(127);
  }
  // Closing the parent's write end lets read return 0 once the child exits.
  close(pipeFds[1]);
  std::string output;
  double seconds = -1;
  char buffer[4096];
  while (true) {
    pollfd fd{pipeFds[0], POLLIN, 0};
    // Gives up after 60 s without output, on end of file or on error; in those cases seconds stays
    // -1.
    if (poll(&fd, 1, 60000) <= 0) break;
    const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
    // The marker is searched in all output gathered so far, so it is still found when it is split
    // across two reads.
    if (output.find(marker) != std::string::npos) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      break;
    }
  }
  // The child is killed even after the marker arrives, which closes the app or page window before
  // the next run.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(pipeFds[0]);
  if (seconds < 0) std::cerr << "no '" << marker << "' from " << argv[0] << ":\n" << output << '\n';
  return seconds;
}

// Works on a copy; for even counts the upper middle value is returned, e.g. {4, 1, 3, 2} sorts to
// {1, 2, 3, 4} and gives 3. The vector must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace tovi::bench
