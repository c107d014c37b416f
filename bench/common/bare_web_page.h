#pragma once
// What the start-up figures of the app are measured against: a bare WebKitGTK program showing a page,
// and the time from exec until a program writes a marker line.
//
//   if (argc == 3 && argv[1] == "--bare"s) return runBarePage(argv[2]);
//   double bare = secondsUntil({self, "--bare", uri}, "first message");

#include <string>
#include <vector>

namespace tovi::bench {

// A window with a web view and the app's message handler showing `uri`; writes "first message" and
// exits when the page posts its first message.
int runBarePage(const char* uri);

// Starts the program (its output and errors into one pipe) and returns the seconds until a line
// contains `marker`, or -1 after 60 s without it; the program is killed either way.
double secondsUntil(const std::vector<std::string>& argv, const std::string& marker);

double median(std::vector<double> values);

}  // namespace tovi::bench
