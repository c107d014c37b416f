// "data" against the sqlite3 program: 100,000 typed inserts ("_") inside one transaction, then one
// "get_rows" of every row, beside the sqlite3 program running the same INSERT statements in one
// transaction and a "-json" SELECT * of the same file. Prints rows per second and the ratios, by
// wall time and by CPU time (this process for ours, the child for the program: on a shared machine
// the CPU figures are the steadier ones); asserts nothing.
//
//   bench_databases [rows]

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "interpreter/interpretation.h"
#include "interpreter/script_runner.h"
#include "library/database.h"
#include "library/headless_host.h"
#include "library/native_globals.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The same statement creates the script's table and heads the SQL file given to the sqlite3
// program, so both sides insert into identical columns.
constexpr const char* kCreate =
    "CREATE TABLE items (id INTEGER PRIMARY KEY, title TEXT, size INTEGER, rating DOUBLE, added DATETIME)";

// One measured run: its wall seconds, its CPU seconds, and the last line the script logged, which
// carries the count the script printed.
struct Timing {
  double seconds = 0;
  double cpu = 0;
  std::string lastLine;
};

// Adds user and system time from getrusage. RUSAGE_CHILDREN counts only children already waited
// for, so a value read after std::system returns includes that command. A timeval of 2 s and
// 500000 µs gives 2.5.
double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Writes the source to folder/name.php and runs it in this process, with the databases opened
// under folder/tovi before the script starts. Only the runScriptProgram call is timed, so writing
// the file is left out. A run that does not complete is reported on stderr, and its timing is
// still returned.
Timing runProgram(const fs::path& folder, const std::string& name, const std::string& source) {
  const fs::path path = folder / (name + ".php");
  std::ofstream(path) << source;
  Timing timing;
  tovi::interpreter::RunOptions options;
  options.files = {path};
  // Each line replaces the previous one, so only the final log line survives.
  options.logSink = [&timing](std::string_view line) { timing.lastLine = std::string(line); };
  options.diagnosticSink = [](std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  };
  options.nativeGlobals = tovi::library::nativeGlobals(tovi::library::HeadlessHost::services());
  options.beforeStart = [&folder](tovi::interpreter::PHPInterpretation& interpretation) {
    tovi::library::openDatabases(interpretation, folder / "tovi");
  };
  const double cpuBefore = cpuSeconds(RUSAGE_SELF);
  const Clock::time_point before = Clock::now();
  const tovi::interpreter::RunOutcome outcome = tovi::interpreter::runScriptProgram(options);
  timing.seconds = std::chrono::duration<double>(Clock::now() - before).count();
  timing.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
  if (outcome.status != tovi::interpreter::RunStatus::completed) {
    std::fprintf(stderr, "%s did not complete: %s\n", name.c_str(), outcome.message.c_str());
  }
  return timing;
}

// Times one shell command. std::system waits for it, so the RUSAGE_CHILDREN difference is the CPU
// of the shell and the sqlite3 program it ran. A nonzero exit is reported, and the timing is still
// returned.
Timing timeCommand(const std::string& command) {
  Timing timing;
  const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
  const Clock::time_point before = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  timing.seconds = std::chrono::duration<double>(Clock::now() - before).count();
  timing.cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
  return timing;
}

// Rates are rows divided by seconds: 100000 rows in 0.5 s prints 200000 rows/s. The ratio divides
// the program's time by ours, so 2 s against 1 s prints 2.00, and a value above 1 means ours took
// less time.
void printComparison(const char* what, double rows, const Timing& ours, const Timing& program) {
  std::printf("%s\n", what);
  std::printf("  ours:    wall %.3f s, %8.0f rows/s;  CPU %.3f s, %8.0f rows/s\n", ours.seconds,
              rows / ours.seconds, ours.cpu, rows / ours.cpu);
  std::printf("  sqlite3: wall %.3f s, %8.0f rows/s;  CPU %.3f s, %8.0f rows/s\n", program.seconds,
              rows / program.seconds, program.cpu, rows / program.cpu);
  std::printf("  ratio ours / program: %.2f by wall time, %.2f by CPU time\n", program.seconds / ours.seconds,
              program.cpu / ours.cpu);
}

// Wraps `body` in a loop of `rows` passes between BEGIN and COMMIT on the 'player' database. It
// then logs the table's row count, which runProgram keeps as lastLine.
std::string insertLoop(long rows, const std::string& body) {
  return "$db = $data->fetch('player');\n"
         "$db->execute('BEGIN');\n"
         "for ($i = 0; $i < " +
         std::to_string(rows) + "; $i++) {\n" + body +
         "\n}\n"
         "$db->execute('COMMIT');\n"
         "$object->log($db->get_row('SELECT count(*) AS n FROM items')['n']);\n";
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
  // The process id keeps concurrent runs apart; removing first clears anything left under the same
  // name.
  const fs::path folder = fs::temp_directory_path() / ("tovi-bench-databases-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);

  // Ours: the table, then the inserts in one transaction, then one read of every row.
  runProgram(folder, "create", std::string("$data->fetch('player')->execute('") + kCreate + "');\n");
  // Builds the same values in each pass without calling "_", so the loop's own cost can be set
  // against the insert figure. It inserts nothing, so the table is still empty for the next run.
  const Timing loopOnly =
      runProgram(folder, "loop_only",
                 insertLoop(rows,
                            "  $values = ['title' => 'film ' . $i, 'size' => $i * 1000, 'rating' => $i / 7, "
                            "'added' => '2024-01-01 10:00:00'];"));
  const Timing inserts =
      runProgram(folder, "inserts",
                 insertLoop(rows,
                            "  $db->_('INSERT INTO items (title, size, rating, added) VALUES (?, ?, ?, ?)', "
                            "['title' => 'film ' . $i, 'size' => $i * 1000, 'rating' => $i / 7, "
                            "'added' => '2024-01-01 10:00:00']);"));
  const Timing reads = runProgram(folder, "reads",
                                  "$rows = $data->fetch('player')->get_rows('SELECT * FROM items');\n"
                                  "$object->log($rows->length);\n");

  // The sqlite3 program: the same statements into a file of its own, and a read of ours.
  const fs::path sqlFile = folder / "inserts.sql";
  {
    std::ofstream sql(sqlFile);
    sql << kCreate << ";\nBEGIN;\n";
    for (long i = 0; i < rows; ++i) {
      char rating[64];
      // %.17g prints enough digits for the double to read back unchanged; i = 1 gives
      // 0.14285714285714285.
      std::snprintf(rating, sizeof rating, "%.17g", static_cast<double>(i) / 7);
      sql << "INSERT INTO items (title, size, rating, added) VALUES ('film " << i << "', " << i * 1000 << ", "
          << rating << ", '2024-01-01 10:00:00');\n";
    }
    sql << "COMMIT;\n";
  }
  const fs::path programFile = folder / "program.db";
  // The program inserts into a database file of its own, which leaves the file our inserts filled
  // untouched for the read below.
  const Timing programInserts =
      timeCommand("sqlite3 '" + programFile.string() + "' < '" + sqlFile.string() + "'");
  // Reads the main.db that our run wrote under folder/tovi and discards the JSON, so printing it
  // to a terminal is not timed.
  const Timing programReads = timeCommand("sqlite3 -json '" + (folder / "tovi" / "main.db").string() +
                                          "' 'SELECT * FROM items' >/dev/null");

  const double n = static_cast<double>(rows);
  std::printf("%ld rows; rows counted after the inserts: %s, rows read: %s\n", rows, inserts.lastLine.c_str(),
              reads.lastLine.c_str());
  printComparison("inserts (\"_\" in one transaction; the program: the same INSERT statements)", n, inserts,
                  programInserts);
  std::printf("  the script loop alone, building the same values without the call: wall %.3f s, CPU %.3f s\n",
              loopOnly.seconds, loopOnly.cpu);
  printComparison("read (one \"get_rows\" of every row; the program: -json SELECT *)", n, reads,
                  programReads);
  fs::remove_all(folder);
  return 0;
}
