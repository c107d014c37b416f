// "data": the scripts' SQLite databases, on real files in a temporary folder, checked with the sqlite3
// program where what matters is what the file holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/interpretation.h"
#include "library/database.h"
#include "library/db_connection.h"
#include "script_run.h"

// Declared here so the killed-writer test can copy this process's environment, minus any
// XDG_DATA_HOME entry, into the spawned tool's environment.
extern char** environ;

namespace tovi::library::testing {
namespace {

namespace fs = std::filesystem;

// The folder name joins the process id, the caller's name and a per-process counter, so two test
// processes and two calls with the same name never share a folder. For example, the second call in
// process 4242 could give "tovi-databases-4242-typed-1".
fs::path freshFolder(const std::string& name) {
  // This counter is shared by every call; counter++ hands out the old value, so the first folder
  // ends in "-0".
  static std::atomic<int> counter{0};
  const fs::path folder = fs::temp_directory_path() / ("tovi-databases-" + std::to_string(getpid()) + "-" +
                                                       name + "-" + std::to_string(counter++));
  // Clears anything left by an earlier process that happened to have the same id, so each test
  // starts with no database files.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Single-quotes text for the shell. An embedded quote becomes '\'' (close the quote, add an
// escaped quote, reopen), so "it's" turns into 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Collects everything the command writes to standard output. It returns an empty string if popen
// fails, and the command's exit status is dropped.
std::string commandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  ::pclose(pipe);
  return output;
}

// What the sqlite3 program answers to the SQL on the file (rows on lines, columns joined by "|").
std::string sqlite3(const fs::path& file, const std::string& sql) {
  // The '.timeout 5000' lets sqlite3 wait up to five seconds on a locked file instead of failing
  // at once, which matters while a writer process holds the file. Standard error is merged in, so
  // sqlite3's error messages become part of the compared answer.
  std::string output = commandOutput("sqlite3 -cmd '.timeout 5000' " + shellQuoted(file.string()) + " " +
                                     shellQuoted(sql) + " 2>&1");
  // Only the final newline is dropped: a one-row answer compares to a bare string such as "ok",
  // and several rows stay joined by "\n".
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// Runs the program with the three databases opened in the folder, as `tovi-script run` opens them.
ScriptRun runWithDatabases(const fs::path& program, const fs::path& folder) {
  interpreter::RunOptions options;
  // The folder is captured by value because the hook runs inside runScriptFile, before the script
  // starts, and must open the databases there.
  options.beforeStart = [folder](interpreter::PHPInterpretation& interpretation) {
    openDatabases(interpretation, folder);
  };
  return runScriptFile(program, {}, std::move(options));
}

ScriptRun runSourceWithDatabases(const std::string& name, const std::string& source, const fs::path& folder) {
  return runWithDatabases(tovi::testing::writeTemporaryScript(name, source), folder);
}

// exitCode stays -1 when popen fails or when the tool did not exit normally, for example when it
// was ended by a signal.
struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// `tovi-script run` of the program with the environment assignments given ("NAME=value", "-u NAME").
ToolRun runTool(const std::string& environment, const std::string& source) {
  const fs::path script = tovi::testing::writeTemporaryScript("databases_tool", source);
  const fs::path errors = script.string() + ".err";
  // env applies the assignments, including "-u NAME" to remove one, to this command only. Standard
  // error goes to a file beside the script because popen reads standard output alone.
  const std::string command = "env " + environment + " " + TOVI_SCRIPT_BINARY + " run " +
                              shellQuoted(script.string()) + " 2>" + shellQuoted(errors.string());
  ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.out.append(buffer.data(), n);
  // pclose waits for the tool and returns its wait status, which WIFEXITED/WEXITSTATUS decode.
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The error file is read only after pclose, when the tool can no longer write to it.
  run.err = readFile(errors);
  return run;
}

// The parameter is a fixture's base name in the "databases" test data folder.
class DatabaseFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(DatabaseFixture, WritesItsExpectedOutput) {
  const fs::path path = fs::path(TOVI_TEST_DATA_DIR) / "databases" / (GetParam() + ".php");
  const std::vector<std::string> expected = expectedLines(readFile(path));
  // Without this check, a fixture with no expect: block would pass with any run that prints
  // nothing.
  ASSERT_FALSE(expected.empty()) << path << " has no expect: block";
  // Each fixture gets its own empty folder, so tables made by one fixture can't be seen by
  // another.
  const ScriptRun run = runWithDatabases(path, freshFolder(GetParam()));
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(run.lines, expected);
}

// The fixture name doubles as the test name, so fixture names must be valid googletest names.
INSTANTIATE_TEST_SUITE_P(Programs, DatabaseFixture,
                         ::testing::ValuesIn(fixtureNames(fs::path(TOVI_TEST_DATA_DIR) / "databases")),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(DatabaseSql, FindsTheTableOfAnInsertOrUpdate) {
  struct Case {
    std::string sql;
    std::optional<StatementTable> table;
  };
  // Unqualified tables give an empty schema. Comments and extra spaces are skipped, and a doubled
  // quote is undone only inside double quotes, not inside backticks. SELECT, INSERT without INTO
  // and empty text give no table.
  const Case cases[] = {
      {"INSERT INTO items (a, b) VALUES (?, ?)", StatementTable{"", "items", false}},
      {"UPDATE items SET a=? WHERE id=?", StatementTable{"", "items", true}},
      {"INSERT INTO items(a, b) VALUES (?, ?)", StatementTable{"", "items", false}},
      {"INSERT OR REPLACE INTO items (a) VALUES (?)", StatementTable{"", "items", false}},
      {"insert or ignore into Items (a) values (?)", StatementTable{"", "Items", false}},
      {"REPLACE INTO items (a) VALUES (?)", StatementTable{"", "items", false}},
      {"update items set a=? where id=?", StatementTable{"", "items", true}},
      {"UPDATE OR ROLLBACK items SET a=?", StatementTable{"", "items", true}},
      {"INSERT  INTO   items  (a) VALUES (?)", StatementTable{"", "items", false}},
      {"\n  -- new film\n  INSERT INTO /* the list */ items (a) VALUES (?)",
       StatementTable{"", "items", false}},
      {"INSERT INTO \"my items\" (a) VALUES (?)", StatementTable{"", "my items", false}},
      {"INSERT INTO `a\"\"b` (a) VALUES (?)", StatementTable{"", "a\"\"b", false}},
      {"INSERT INTO \"a\"\"b\" (a) VALUES (?)", StatementTable{"", "a\"b", false}},
      {"INSERT INTO [items] (a) VALUES (?)", StatementTable{"", "items", false}},
      {"INSERT INTO main.items (a) VALUES (?)", StatementTable{"main", "items", false}},
      {"UPDATE \"main\" . \"items\" SET a=?", StatementTable{"main", "items", true}},
      {"SELECT * FROM items", std::nullopt},
      {"INSERT items (a) VALUES (?)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<StatementTable> found = statementTable(c.sql);
    // Comparing presence with ASSERT first stops the loop before a missing value would be
    // dereferenced.
    ASSERT_EQ(found.has_value(), c.table.has_value()) << c.sql;
    if (!found) continue;
    EXPECT_EQ(found->schema, c.table->schema) << c.sql;
    EXPECT_EQ(found->name, c.table->name) << c.sql;
    EXPECT_EQ(found->isUpdate, c.table->isUpdate) << c.sql;
  }
}

TEST(DatabaseSql, ExpandsTheDeleteShorthandOnlyWhereItBeginsAWord) {
  // DEL expands only in upper case, only at the start of a word, and never inside a string literal
  // or a comment. "MODEL" and "del" stay as written.
  const std::pair<std::string, std::string> cases[] = {
      {"DEL FROM items WHERE id=?", "DELETE FROM items WHERE id=?"},
      {"DEL FROM a; DEL FROM b", "DELETE FROM a; DELETE FROM b"},
      {"(DEL FROM x)", "(DELETE FROM x)"},
      {"SELECT MODEL FROM cars", "SELECT MODEL FROM cars"},
      {"INSERT INTO notes VALUES ('DEL FROM x')", "INSERT INTO notes VALUES ('DEL FROM x')"},
      {"SELECT 1 -- DEL FROM x\n", "SELECT 1 -- DEL FROM x\n"},
      {"del from items", "del from items"},
      {"DELETE FROM items", "DELETE FROM items"},
      {"", ""},
  };
  for (const auto& [sql, expanded] : cases) EXPECT_EQ(expandDeleteShorthand(sql), expanded) << sql;
}

// Each column declared with one type receives one value of each kind through "_"; the sqlite3
// program reports what the file holds.
TEST(DatabaseTypedInsert, BindsByDeclaredTypeAndValueKind) {
  const fs::path folder = freshFolder("typed");
  // Row k holds value k of $values in every column. The $math->mod(1, 0) value is the one the
  // checks below expect to be stored as NULL.
  const ScriptRun run = runSourceWithDatabases("typed_table", R"(
$db = $data->fetch('player');
$db->execute('CREATE TABLE typed (k INTEGER, c_text text, c_datetime datetime, c_boolean boolean, c_integer integer, c_double double, c_varchar VARCHAR(20), c_int INT, c_bigint BIGINT, c_real REAL, c_float FLOAT, c_clob CLOB, c_blob BLOB, c_numeric NUMERIC, c_none)');
$values = ['abc', '12.5', 7, 5 / 2, true, $math->mod(1, 0), -3000000000];
for ($i = 0; $i < 7; $i++) {
  $v = $values[$i];
  $db->_('INSERT INTO typed (k, c_text, c_datetime, c_boolean, c_integer, c_double, c_varchar, c_int, c_bigint, c_real, c_float, c_clob, c_blob, c_numeric, c_none) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
    ['k' => $i, 'c_text' => $v, 'c_datetime' => $v, 'c_boolean' => $v, 'c_integer' => $v, 'c_double' => $v, 'c_varchar' => $v, 'c_int' => $v, 'c_bigint' => $v, 'c_real' => $v, 'c_float' => $v, 'c_clob' => $v, 'c_blob' => $v, 'c_numeric' => $v, 'c_none' => $v]);
}
$object->log('done');
)",
                                               folder);
  // If anything besides "done" was logged, the script's diagnostics are printed to explain the
  // failure.
  ASSERT_EQ(run.lines, std::vector<std::string>{"done"}) << ::testing::PrintToString(run.diagnostics);

  // Value kinds in row order: a text, a numeric text, a whole number, a fraction, a boolean, the null
  // marker, a number beyond 32 bits.
  const std::vector<std::string> asText = {"text 'abc'", "text '12.5'", "text '7'",          "text '2.5'",
                                           "text '1'",   "null NULL",   "text '-3000000000'"};
  // An INTEGER column under SQLite's own affinity would keep 'abc' as text and '12.5' as a real.
  // Here they are expected as 0 and 12, so the value is converted by declared type before it is
  // bound. Boolean columns follow the same rule.
  const std::vector<std::string> asInteger = {"integer 0", "integer 12", "integer 7",          "integer 2",
                                              "integer 1", "null NULL",  "integer -3000000000"};
  const std::vector<std::string> asReal = {"real 0.0", "real 12.5", "real 7.0",          "real 2.5",
                                           "real 1.0", "null NULL", "real -3000000000.0"};
  // BLOB and untyped columns get no conversion: each value keeps the kind it has in the script.
  const std::vector<std::string> byKind = {"text 'abc'", "text '12.5'", "integer 7",          "real 2.5",
                                           "integer 1",  "null NULL",   "integer -3000000000"};
  // NUMERIC affinity (a declared type naming none of the others) turns a numeric text into a number.
  std::vector<std::string> numericByKind = byKind;
  // Only the numeric text changes under NUMERIC: '12.5' is stored as real 12.5, while 'abc' stays
  // text.
  numericByKind[1] = "real 12.5";
  // A datetime column binds every value as text, and its NUMERIC affinity then turns numeric text
  // back into numbers ('7' into integer 7, '1' into integer 1).
  const std::vector<std::string> numericAsText = {"text 'abc'", "real 12.5", "integer 7",          "real 2.5",
                                                  "integer 1",  "null NULL", "integer -3000000000"};
  const std::pair<std::string, std::vector<std::string>> columns[] = {
      {"c_text", asText},   {"c_datetime", numericAsText}, {"c_varchar", asText},
      {"c_clob", asText},   {"c_boolean", asInteger},      {"c_integer", asInteger},
      {"c_int", asInteger}, {"c_bigint", asInteger},       {"c_double", asReal},
      {"c_real", asReal},   {"c_float", asReal},           {"c_blob", byKind},
      {"c_none", byKind},   {"c_numeric", numericByKind},
  };
  for (const auto& [column, expected] : columns) {
    std::string joined;
    // The cells are joined by newlines to match sqlite3's one-row-per-line output.
    for (const std::string& cell : expected) joined += (joined.empty() ? "" : "\n") + cell;
    // typeof || ' ' || quote yields cells such as "integer 7" or "text 'abc'". ORDER BY k keeps
    // the rows in the order of $values.
    EXPECT_EQ(sqlite3(folder / "main.db",
                      "SELECT typeof(" + column + ") || ' ' || quote(" + column + ") FROM typed ORDER BY k"),
              joined)
        << column;
  }
}

TEST(DatabaseFiles, ThreeFilesInTheUsersDataFolder) {
  const fs::path dataHome = freshFolder("data-home");
  const fs::path home = freshFolder("home");
  const std::string program = R"(
$names = ['player', 'cinema', 'tv'];
for ($i = 0; $i < 3; $i++) {
  $db = $data->fetch($names[$i]);
  $db->execute('CREATE TABLE which (name TEXT)');
  $db->execute('INSERT INTO which VALUES (?)', [$names[$i]]);
}
$object->log('done');
)";
  struct Case {
    std::string environment;
    fs::path folder;
  };
  // First case: an absolute XDG_DATA_HOME whose parents don't exist yet, so the folder must be
  // created with its parents. Second case: XDG_DATA_HOME unset, so HOME/.local/share is used.
  // Third case: a relative XDG_DATA_HOME, which is ignored in the same way.
  const Case cases[] = {
      {"XDG_DATA_HOME=" + (dataHome / "deeper" / "still").string() + " HOME=" + home.string(),
       dataHome / "deeper" / "still" / "tovi"},
      {"-u XDG_DATA_HOME HOME=" + home.string(), home / ".local" / "share" / "tovi"},
      {"XDG_DATA_HOME=relative/path HOME=" + home.string(), home / ".local" / "share" / "tovi"},
  };
  for (const Case& c : cases) {
    // The second and third cases share one folder, so without this removal the third could pass on
    // the files the second left behind.
    fs::remove_all(c.folder);
    const ToolRun run = runTool(c.environment, program);
    EXPECT_EQ(run.exitCode, 0) << c.environment << "\n" << run.err;
    EXPECT_EQ(run.out, "done\n") << c.environment;
    // The names map to files: player to main.db, cinema to ToviCinema.db, tv to ToviTV.db.
    EXPECT_EQ(sqlite3(c.folder / "main.db", "SELECT name FROM which"), "player") << c.environment;
    EXPECT_EQ(sqlite3(c.folder / "ToviCinema.db", "SELECT name FROM which"), "cinema") << c.environment;
    EXPECT_EQ(sqlite3(c.folder / "ToviTV.db", "SELECT name FROM which"), "tv") << c.environment;
    struct stat status {};
    ASSERT_EQ(::stat(c.folder.c_str(), &status), 0) << c.folder;
    // Masking with 0777 keeps only the permission bits: the folder must be readable by its owner
    // alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u) << c.folder;
  }
}

TEST(DatabaseFiles, AnUnopenableDatabaseAnswersEveryFunctionAsFailed) {
  // A regular file stands where the data folder should be, so the database folder can't be made
  // and every open fails.
  const fs::path notAFolder = freshFolder("blocked") / "a-file";
  std::ofstream(notAFolder) << "not a folder";
  const ToolRun run = runTool("XDG_DATA_HOME=" + notAFolder.string(), R"(
$db = $data->fetch('player');
$object->log($object->typeof($db));
$object->log($object->typeof($db->execute('CREATE TABLE t (a TEXT)')));
$object->log($db->get_rows('SELECT 1 AS one'));
$object->log($db->get_row('SELECT 1 AS one'));
$object->log($object->typeof($db->get_row(5)));
$object->log($object->typeof($db->_('INSERT INTO t (a) VALUES (?)', ['a' => 'x'])));
$object->log($db->table_columns('t'));
$object->log($db->last_insert_id());
$object->log($object->strings->strlen($db->generate_uuid()));
)");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Even with no database, the run exits 0. A query that returns rows gives [] and a single row
  // gives NULL, last_insert_id gives 0, and generate_uuid still returns 36 characters.
  EXPECT_EQ(run.out, "array\nNULL\n[]\nNULL\nNULL\nundefined\n[]\n0\n36\n");
  EXPECT_NE(run.err.find("Failed to open database with message - '"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Failed to prepare query statement - '"), std::string::npos) << run.err;
}

// The end of a run lets go of its databases (the app restarts its scripts with new ones).
TEST(DatabaseFiles, TheEndOfARunClosesItsDatabases) {
  // Weak pointers let the test watch the connections without keeping them alive.
  std::vector<std::weak_ptr<DBConnection>> connections;
  interpreter::RunOptions options;
  const fs::path folder = freshFolder("closed");
  options.beforeStart = [&](interpreter::PHPInterpretation& interpretation) {
    openDatabases(interpretation, folder);
    values::Value data = interpretation.globalContext()->getVariableValue(values::Value::text(u"data"));
    auto* wrap = dynamic_cast<PHPDataWrap*>(data.asObject());
    ASSERT_NE(wrap, nullptr);
    for (const char16_t* name : {u"player", u"cinema", u"tv"}) {
      ASSERT_NE(wrap->instance(name), nullptr);
      // Connections are recorded for all three databases, including player and tv, which the
      // script never fetches.
      connections.push_back(wrap->instance(name)->sharedConnection());
    }
  };
  const ScriptRun run = runScriptFile(tovi::testing::writeTemporaryScript("closing", R"(
$db = $data->fetch('cinema');
$db->execute('CREATE TABLE t (a TEXT)');
$object->log($db->table_columns('t'));
)"),
                                      {}, std::move(options));
  EXPECT_EQ(run.lines, std::vector<std::string>{"[\"a\"]"});
  // Checking the count first makes sure the hook really recorded three connections; an empty list
  // would pass the expiry loop with nothing checked.
  ASSERT_EQ(connections.size(), 3u);
  // Each connection must have expired once the run returns, meaning nothing still holds it.
  for (const std::weak_ptr<DBConnection>& connection : connections) EXPECT_TRUE(connection.expired());
}

// Script chains insert into one database at once; the connection's lock keeps every statement whole.
// (Without waiting for the disk at each commit: what is under test is the interleaving.)
TEST(DatabaseConcurrency, EightChainsInsertIntoOneDatabase) {
  const fs::path folder = freshFolder("chains");
  // Eight dispatched closures each fetch their own handle and insert 1000 rows. A missing row id
  // in any chain would add a "no row id" line to the expected ["started"].
  const ScriptRun run = runSourceWithDatabases("chains", R"(
$db = $data->fetch('player');
$db->execute('PRAGMA synchronous = OFF');
$db->execute('CREATE TABLE items (id INTEGER PRIMARY KEY, chain INTEGER, n INTEGER, title TEXT)');
for ($c = 0; $c < 8; $c++) {
  $object->dispatch(function($chain) {
    $mine = $data->fetch('player');
    for ($i = 0; $i < 1000; $i++) {
      $mine->_('INSERT INTO items (chain, n, title) VALUES (?, ?, ?)', ['chain' => $chain, 'n' => $i, 'title' => 'chain ' . $chain]);
      if ($mine->last_insert_id() < 1) {
        $object->log('no row id');
      }
    }
  }, [$c]);
}
$object->log('started');
)",
                                               folder);
  EXPECT_EQ(run.outcome.status, interpreter::RunStatus::completed) << run.outcome.message;
  EXPECT_EQ(run.lines, std::vector<std::string>{"started"});
  const fs::path file = folder / "main.db";
  // 8000 rows with 8000 distinct chain:n pairs means no insert was lost or duplicated. The sum
  // counts rows whose title matches their own chain, so 8000 means no row mixed another chain's
  // bound values.
  EXPECT_EQ(sqlite3(file,
                    "SELECT count(*), count(DISTINCT chain || ':' || n), "
                    "sum(title = 'chain ' || chain) FROM items"),
            "8000|8000|8000");
  EXPECT_EQ(sqlite3(file, "PRAGMA integrity_check"), "ok");
}

// A writer killed in the middle of its inserts leaves a sound file holding whole rows only. A killed
// process, unlike a power cut, loses nothing the system already has, so commits need not wait for
// the disk here.
TEST(DatabaseDurability, AKilledWriterLeavesWholeRows) {
  const fs::path dataHome = freshFolder("killed");
  // The loop bound is never reached: the writer runs until the test kills it. IF NOT EXISTS leaves
  // any existing table in place.
  const fs::path script = tovi::testing::writeTemporaryScript("killed_writer", R"(
$db = $data->fetch('player');
$db->execute('PRAGMA synchronous = OFF');
$db->execute('CREATE TABLE IF NOT EXISTS rows (n INTEGER, title TEXT, doubled INTEGER)');
for ($i = 0; $i < 100000000; $i++) {
  $db->_('INSERT INTO rows (n, title, doubled) VALUES (?, ?, ?)', ['n' => $i, 'title' => 'row ' . $i, 'doubled' => $i * 2]);
}
)");
  const std::string variable = "XDG_DATA_HOME=" + dataHome.string();
  std::vector<char*> environment;
  // Copies every environment entry except an existing XDG_DATA_HOME, so the appended one is the
  // only one the child sees.
  for (char** entry = environ; *entry; ++entry) {
    if (std::string(*entry).rfind("XDG_DATA_HOME=", 0) != 0) environment.push_back(*entry);
  }
  environment.push_back(const_cast<char*>(variable.c_str()));
  // posix_spawn needs the environment list to end with a null pointer.
  environment.push_back(nullptr);
  std::string binary = TOVI_SCRIPT_BINARY;
  std::string run = "run";
  std::string path = script.string();
  // The argument list needs writable char pointers, which is why the binary, "run" and the path
  // are held in non-const strings.
  char* arguments[] = {binary.data(), run.data(), path.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, binary.c_str(), nullptr, nullptr, arguments, environment.data()), 0);

  // Wait until the writer is well into its loop (bounded, so a broken writer fails instead of hanging).
  const fs::path file = dataHome / "tovi" / "main.db";
  long rows = 0;
  // The test polls every 50 ms, at most 1200 times (60 seconds), until at least 2000 rows exist.
  for (int attempt = 0; attempt < 1200 && rows < 2000; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string count = sqlite3(file, "SELECT count(*) FROM rows");
    // Before the table exists, or while the file is busy, sqlite3 prints an error instead of a
    // number. Any answer not starting with a digit counts as 0 rows.
    rows = std::isdigit(static_cast<unsigned char>(count.empty() ? 'x' : count[0])) ? std::stol(count) : 0;
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // WIFSIGNALED confirms the writer was killed and did not exit by itself before the kill.
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(rows, 2000);

  EXPECT_EQ(sqlite3(file, "PRAGMA integrity_check"), "ok");
  // Every surviving row must have all three columns consistent, so no row was written only in
  // part.
  EXPECT_EQ(sqlite3(file,
                    "SELECT count(*) FROM rows WHERE title IS NOT 'row ' || n OR doubled IS NOT n * 2 "
                    "OR n IS NULL"),
            "0");
  // With n written from 0 upward, a row count equal to max(n) + 1 means no earlier row went
  // missing. For example, 2500 rows must end at n = 2499.
  EXPECT_EQ(sqlite3(file, "SELECT count(*) = max(n) + 1 FROM rows"), "1");
}

TEST(DatabaseUuid, VersionFourInUpperCaseAndDistinct) {
  const ScriptRun run = runSourceWithDatabases("uuids", R"(
$db = $data->fetch('tv');
for ($i = 0; $i < 10000; $i++) {
  $object->log($db->generate_uuid());
}
)",
                                               freshFolder("uuids"));
  ASSERT_EQ(run.lines.size(), 10000u);
  // The pattern requires uppercase hex digits, the version digit 4, and the variant digit 8, 9, A
  // or B.
  const std::regex format("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> distinct;
  for (const std::string& uuid : run.lines) {
    EXPECT_TRUE(std::regex_match(uuid, format)) << uuid;
    distinct.insert(uuid);
  }
  // A set as large as the list means none of the 10000 values repeated.
  EXPECT_EQ(distinct.size(), run.lines.size());
}

}  // namespace
}  // namespace tovi::library::testing
