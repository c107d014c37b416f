/*
 * Runs scripts' SQL against one SQLite file, one operation at a time behind a recursive lock. Each
 * operation builds a Statement. The Statement borrows a prepared statement from the per-text cache
 * through prepare and hands it back through release when it is destroyed, so every statement is
 * reset and cleared, then kept or finalized, before the lock drops. Plain operations bind values
 * by their kind. insertData first reads the target table out of the SQL with SqlWords, then binds
 * each keyed value by its column's declared type. Those types come from a per-table cache, which
 * schemaVersion lets it skip re-reading.
 */
#include "library/db_connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "values/text.h"

namespace tovi::library {

namespace {

// Scripts run a few dozen fixed SQL texts; some paste values into their SQL, so the cache is bounded
// and emptied when full rather than growing with every distinct text.
constexpr std::size_t kStatementCacheSize = 128;
// Another instance may hold the files for a moment.
constexpr int kBusyTimeoutMilliseconds = 5000;

// ASCII-only lowering: every byte outside A-Z, including UTF-8 bytes, passes unchanged, so
// non-ASCII names compare byte for byte.
char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

// Lengths are checked first. For example, "Name" equals "NAME", but "É" and "é" differ because
// only ASCII letters fold.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

// Every byte at or above 0x80 counts as a word byte, so a UTF-8 identifier reads as one bare word.
bool isWordByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         byte >= 0x80;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Length of the quoted part (identifier or literal) that begins at `at`, or 0 when none begins there.
std::size_t quotedLength(std::string_view sql, std::size_t at) {
  // Example: for 'it''s' starting at 0, the doubled quote at 3-4 is stepped over, and the closing
  // quote at 6 gives length 7.
  const char open = sql[at];
  char close;
  switch (open) {
    case '\'':
    case '"':
    case '`':
      close = open;
      break;
    case '[':
      close = ']';
      break;
    default:
      return 0;
  }
  std::size_t i = at + 1;
  while (i < sql.size()) {
    if (sql[i] == close) {
      // A doubled quote stands for itself inside the quotes (not so for brackets).
      if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
        i += 2;
        continue;
      }
      return i + 1 - at;
    }
    ++i;
  }
  // An unclosed quote swallows the rest of the text.
  return sql.size() - at;
}

// Length of the comment that begins at `at`, or 0.
std::size_t commentLength(std::string_view sql, std::size_t at) {
  if (sql.substr(at, 2) == "--") {
    const std::size_t end = sql.find('\n', at);
    return (end == std::string_view::npos ? sql.size() : end + 1) - at;
  }
  if (sql.substr(at, 2) == "/*") {
    const std::size_t end = sql.find("*/", at + 2);
    return (end == std::string_view::npos ? sql.size() : end + 2) - at;
  }
  return 0;
}

// Reads words and identifiers of the head of a statement, skipping white space and comments.
class SqlWords {
 public:
  // The view must outlive the reader. at_ only moves forward, except when keyword puts it back.
  explicit SqlWords(std::string_view sql) : sql_(sql) {}

  // The next bare word, or an empty view when something else (or nothing) comes next.
  std::string_view word() {
    // Nothing is consumed past the spaces when the next byte can't start a word, such as "(".
    skipSpace();
    const std::size_t start = at_;
    while (at_ < sql_.size() && isWordByte(sql_[at_])) ++at_;
    return sql_.substr(start, at_ - start);
  }
  // Restores the position on a mismatch so the caller can try another keyword. "Insert" matches
  // "insert".
  bool keyword(std::string_view expected) {
    const std::size_t saved = at_;
    if (equalsIgnoringAsciiCase(word(), expected)) return true;
    at_ = saved;
    return false;
  }
  // A bare or quoted identifier with its quotes removed, or nothing.
  std::optional<std::string> identifier() {
    // A quoted name loses its quotes, and each doubled quote becomes one: "a""b" gives a"b.
    // Bracketed names are taken literally.
    skipSpace();
    if (at_ >= sql_.size()) return std::nullopt;
    if (const std::size_t length = quotedLength(sql_, at_)) {
      const char close = sql_[at_] == '[' ? ']' : sql_[at_];
      std::string name;
      for (std::size_t i = at_ + 1; i < at_ + length; ++i) {
        // The closing quote is skipped by the continue; only a doubled quote adds a character.
        if (sql_[i] == close) {
          if (close != ']' && i + 1 < at_ + length && sql_[i + 1] == close) {
            name.push_back(close);
            ++i;
          }
          continue;
        }
        name.push_back(sql_[i]);
      }
      at_ += length;
      return name;
    }
    // Nothing word-like here gives nullopt after skipping only white space.
    std::string_view bare = word();
    if (bare.empty()) return std::nullopt;
    return std::string(bare);
  }
  // Consumes the character only when it is the next non-space one. statementTable uses it for the
  // "." between schema and table.
  bool punctuation(char c) {
    skipSpace();
    if (at_ < sql_.size() && sql_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

 private:
  void skipSpace() {
    while (at_ < sql_.size()) {
      if (isSpace(sql_[at_])) {
        ++at_;
      } else if (const std::size_t length = commentLength(sql_, at_)) {
        at_ += length;
      } else {
        break;
      }
    }
  }

  std::string_view sql_;
  std::size_t at_ = 0;
};

// True when nothing but white space, semicolons and comments remains.
bool isEmptyTail(std::string_view tail) {
  // Checks what follows the first statement: "; -- done" counts as empty, "; SELECT 2" does not.
  std::size_t at = 0;
  while (at < tail.size()) {
    if (isSpace(tail[at]) || tail[at] == ';') {
      ++at;
    } else if (const std::size_t length = commentLength(tail, at)) {
      at += length;
    } else {
      return false;
    }
  }
  return true;
}

// A double cut toward zero to the 64-bit range.
std::int64_t cutToInteger(double value) {
  // Truncates first, so -2.7 gives -2. Converting a double outside the int64 range is undefined
  // behaviour, so 1e19 clamps to the maximum and -1e19 to the minimum.
  value = std::trunc(value);
  if (value >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

void bindInteger(sqlite3_stmt* statement, int index, double value) {
  // NaN has no integer value, so it binds NULL. Otherwise 3.9 binds 3 and -0.5 binds 0.
  if (std::isnan(value)) {
    sqlite3_bind_null(statement, index);
  } else {
    sqlite3_bind_int64(statement, index, cutToInteger(value));
  }
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away before the step. The
  // explicit size keeps embedded NUL bytes.
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

double numberOfText(const std::string& text) {
  // A text bound to a numeric column uses the number it begins with, as values::leadingDouble
  // reads it.
  return values::leadingDouble(values::utf8ToUtf16(text));
}

// How a typed insert binds a value, by the column's declared type.
enum class TypedRule { text, integer, real, byKind };

// The declared type is already lower-cased by columnTypes. Exact names come first. The substring
// checks then make "varchar(20)" text, "bigint" and "point" integer, "floating" real, and
// "numeric" byKind.
TypedRule typedRule(const std::string& declared) {
  if (declared == "text" || declared == "datetime") return TypedRule::text;
  if (declared == "boolean" || declared == "integer") return TypedRule::integer;
  if (declared == "double") return TypedRule::real;
  // Any other declared type: SQLite's column-affinity rules, in their order.
  auto has = [&declared](std::string_view part) { return declared.find(part) != std::string::npos; };
  if (has("int")) return TypedRule::integer;
  if (has("char") || has("clob") || has("text")) return TypedRule::text;
  if (has("real") || has("floa") || has("doub")) return TypedRule::real;
  return TypedRule::byKind;
}

void bindTyped(sqlite3_stmt* statement, int index, const std::string& declared, const BindValue& value) {
  // A fresh or released statement has all bindings cleared, so skipping the bind leaves NULL.
  if (value.kind == BindValue::Kind::null) return;  // the parameter stays NULL
  const bool isText = value.kind == BindValue::Kind::text;
  switch (typedRule(declared)) {
    case TypedRule::text:
      if (isText) {
        bindText(statement, index, value.text);
      } else {
        // A number written to a text column binds as its text form from values::numberToText.
        bindText(statement, index, values::utf16ToUtf8(values::numberToText(value.number)));
      }
      return;
    case TypedRule::integer:
      // Cut toward zero as bindInteger does, so 7.9 binds 7 and NaN binds NULL.
      bindInteger(statement, index, isText ? numberOfText(value.text) : value.number);
      return;
    case TypedRule::real:
      sqlite3_bind_double(statement, index, isText ? numberOfText(value.text) : value.number);
      return;
    case TypedRule::byKind:
      if (isText) {
        bindText(statement, index, value.text);
      } else if (value.number == std::trunc(value.number) && std::fabs(value.number) < 9.2e18) {
        sqlite3_bind_int64(statement, index, static_cast<std::int64_t>(value.number));
      } else {
        sqlite3_bind_double(statement, index, value.number);
      }
      return;
  }
}

// The storage class picks the field. TEXT and BLOB both decode as UTF-8 into text, and the length
// is read after the pointer so both describe the same form of the value.
SqlValue readCell(sqlite3_stmt* statement, int column) {
  SqlValue cell;
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      cell.kind = SqlValue::Kind::integer;
      cell.integer = sqlite3_column_int64(statement, column);
      break;
    case SQLITE_FLOAT:
      cell.kind = SqlValue::Kind::real;
      cell.real = sqlite3_column_double(statement, column);
      break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const auto* bytes = sqlite3_column_type(statement, column) == SQLITE_TEXT
                              ? static_cast<const void*>(sqlite3_column_text(statement, column))
                              : sqlite3_column_blob(statement, column);
      const int size = sqlite3_column_bytes(statement, column);
      cell.kind = SqlValue::Kind::text;
      // An empty blob can give a null pointer; the text then stays empty.
      if (bytes) cell.text = values::utf8ToUtf16(std::string_view(static_cast<const char*>(bytes), size));
      break;
    }
    default:
      break;  // NULL reads as the empty text
  }
  return cell;
}

// Creates the missing folders of the path with mode 0700 (the databases are the user's own data).
bool createFolders(const std::filesystem::path& folder, std::string& error) {
  // Walks the path part by part: "/home/u/db" tries "/", "/home", "/home/u" and "/home/u/db".
  // EEXIST passes, and folders that already exist keep their mode. The first other error reports
  // that partial path with strerror.
  std::filesystem::path built;
  for (const std::filesystem::path& part : folder) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) {
      error = built.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

// Example: INSERT OR IGNORE INTO main."my t" (...) gives schema main and name my t, and update
// [people] set ... gives name people with isUpdate. A statement opening with any other word, such
// as WITH, gives nullopt.
std::optional<StatementTable> statementTable(std::string_view sql) {
  SqlWords words(sql);
  StatementTable table;
  if (words.keyword("update")) {
    table.isUpdate = true;
    // The word after OR is skipped without checking which one it is.
    if (words.keyword("or")) words.word();  // UPDATE OR REPLACE, OR IGNORE, ...
  } else {
    if (words.keyword("insert")) {
      if (words.keyword("or")) words.word();
    } else if (!words.keyword("replace")) {
      return std::nullopt;
    }
    if (!words.keyword("into")) return std::nullopt;
  }
  std::optional<std::string> first = words.identifier();
  if (!first) return std::nullopt;
  // A dot after the first name makes it schema.table. Nothing after the table name is read.
  if (words.punctuation('.')) {
    std::optional<std::string> second = words.identifier();
    if (!second) return std::nullopt;
    table.schema = std::move(*first);
    table.name = std::move(*second);
  } else {
    table.name = std::move(*first);
  }
  return table;
}

// The match is case-sensitive and needs exactly one space each side of FROM, so "del from" and
// "DEL  FROM" stay as they are. Example: DEL FROM t WHERE n='DEL FROM ' becomes DELETE FROM t
// WHERE n='DEL FROM '.
std::string expandDeleteShorthand(std::string_view sql) {
  static constexpr std::string_view kShort = "DEL FROM ";
  std::string out;
  out.reserve(sql.size() + 8);
  std::size_t at = 0;
  while (at < sql.size()) {
    // Whichever of a quoted part or comment starts here is copied whole, so nothing inside either
    // is rewritten.
    if (const std::size_t length = quotedLength(sql, at) ? quotedLength(sql, at) : commentLength(sql, at)) {
      out.append(sql.substr(at, length));
      at += length;
      continue;
    }
    // "XDEL FROM " is left alone because the D follows a word byte.
    const bool beginsWord = at == 0 || !isWordByte(sql[at - 1]);
    if (beginsWord && sql.substr(at, kShort.size()) == kShort) {
      out += "DELETE FROM ";
      at += kShort.size();
      continue;
    }
    out.push_back(sql[at++]);
  }
  return out;
}

// A statement borrowed for one operation; handed back (reset, or finalized after a failure) at the
// end of the operation, inside the connection's lock.
class DBConnection::Statement {
 public:
  // Only built while the caller holds mutex_. schemaVersion relies on its caller's lock. The SQL
  // view must outlive the Statement because release keys the cache by it.
  Statement(DBConnection& connection, std::string_view sql)
      : connection_(connection), sql_(sql), statement_(connection.prepare(sql)) {}
  ~Statement() {
    if (statement_) connection_.release(sql_, statement_, failed_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return statement_ != nullptr; }
  sqlite3_stmt* get() const { return statement_; }
  // Steps once; a result other than a row or completion is logged and marks the statement failed.
  int step() {
    // SQLITE_ROW and SQLITE_DONE are normal. Anything else, such as a busy timeout or a constraint
    // failure, is logged and sets failed_ so release finalizes instead of caching.
    const int result = sqlite3_step(statement_);
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
      failed_ = true;
      connection_.logFailure("Failed to run query statement", sql_);
    }
    return result;
  }

 private:
  DBConnection& connection_;
  std::string_view sql_;
  sqlite3_stmt* statement_;
  bool failed_ = false;
};

DBConnection::DBConnection(LogSink log) : log_(std::move(log)) {}

// Taking the lock waits for any running operation. The idle cached statements are finalized before
// the handle closes.
DBConnection::~DBConnection() {
  std::lock_guard lock(mutex_);
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  statements_.clear();
  if (database_) sqlite3_close_v2(database_);
}

// A folder failure is only logged. The open is still tried and reports its own error.
bool DBConnection::initializeDatabase(const std::filesystem::path& folder, std::string_view name) {
  std::lock_guard lock(mutex_);
  std::string error;
  if (!createFolders(folder, error)) {
    log_("Failed to create the database folder - '" + error + "'.");
  }
  const std::filesystem::path file = folder / name;
  // O_CREAT with 0600 creates a missing file readable by the owner only before SQLite opens it. An
  // existing file keeps its mode.
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor >= 0) ::close(descriptor);

  sqlite3* handle = nullptr;
  const int result = sqlite3_open_v2(
      file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // A failed open may still allocate a handle. Its message is preferred over the bare result code,
  // it is closed, and database_ stays null.
  if (result != SQLITE_OK) {
    log_(std::string("Failed to open database with message - '") +
         (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(result)) + "'. (" + file.string() + ")");
    sqlite3_close_v2(handle);
    return false;
  }
  // Waits up to 5 s for a lock held by another connection instead of failing at once with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(handle, kBusyTimeoutMilliseconds);
  database_ = handle;
  return true;
}

bool DBConnection::isOpen() const {
  std::lock_guard lock(mutex_);
  return database_ != nullptr;
}

// Callers hold mutex_. sqlite3_errmsg describes the connection's most recent failure.
void DBConnection::logFailure(std::string_view what, std::string_view sql) {
  const char* message = database_ ? sqlite3_errmsg(database_) : "the database is not open";
  log_(std::string(what) + " - '" + message + "'. (" + std::string(sql) + ")");
}

sqlite3_stmt* DBConnection::prepare(std::string_view sql) {
  // Keys are the exact text, so "SELECT 1" and "select 1" are separate entries. A cached hit does
  // not log an ignored tail again; that happens only when the text is compiled.
  if (auto cached = statements_.find(std::string(sql)); cached != statements_.end()) {
    sqlite3_stmt* statement = cached->second;
    statements_.erase(cached);  // borrowed until released, so a nested use prepares its own
    return statement;
  }
  if (!database_) {
    logFailure("Failed to prepare query statement", sql);
    return nullptr;
  }
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(database_, sql.data(), static_cast<int>(sql.size()), &statement, &tail) !=
          SQLITE_OK ||
      !statement) {
    // An empty text or a lone comment compiles to no statement: it fails like an invalid one.
    logFailure("Failed to prepare query statement", sql);
    sqlite3_finalize(statement);
    return nullptr;
  }
  // tail points past the first statement, so "SELECT 1; SELECT 2" logs " SELECT 2" and runs only
  // SELECT 1.
  const std::string_view rest = sql.substr(static_cast<std::size_t>(tail - sql.data()));
  if (!isEmptyTail(rest)) log_("Only the first statement runs; ignored: '" + std::string(rest) + "'.");
  return statement;
}

// Reset and cleared every time, so the next borrower starts with no pending row and all parameters
// NULL.
void DBConnection::release(std::string_view sql, sqlite3_stmt* statement, bool failed) {
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (failed) {
    sqlite3_finalize(statement);
    return;
  }
  // Reaching 128 idle statements, for example on the 129th distinct text, finalizes them all
  // before this one is stored.
  if (statements_.size() >= kStatementCacheSize) {
    for (auto& [text, idle] : statements_) sqlite3_finalize(idle);
    statements_.clear();
  }
  auto [slot, inserted] = statements_.try_emplace(std::string(sql), statement);
  if (!inserted) sqlite3_finalize(statement);  // a nested use of the same SQL kept its own
}

// Binds positionally from 1. Numbers always go through bindInteger, so 2.5 binds 2. Parameters
// without a value stay NULL.
void DBConnection::bindPlain(sqlite3_stmt* statement, std::span<const BindValue> values) {
  int index = 1;
  for (const BindValue& value : values) {
    switch (value.kind) {
      case BindValue::Kind::null:
        sqlite3_bind_null(statement, index);
        break;
      case BindValue::Kind::number:
        bindInteger(statement, index, value.number);
        break;
      case BindValue::Kind::text:
        bindText(statement, index, value.text);
        break;
    }
    ++index;
  }
}

// True only on SQLITE_DONE. A query whose first step yields a row returns false without logging
// anything.
bool DBConnection::executeQuery(std::string_view sql, std::span<const BindValue> values) {
  std::lock_guard lock(mutex_);
  Statement statement(*this, sql);
  if (!statement) return false;
  bindPlain(statement.get(), values);
  return statement.step() == SQLITE_DONE;
}

// The sink runs inside the lock. Because mutex_ is recursive and a cached statement is removed
// while borrowed, the sink may call back into this connection, even with the same SQL.
void DBConnection::fetchResults(std::string_view sql, std::span<const BindValue> values, const RowSink& sink,
                                bool firstRowOnly) {
  std::lock_guard lock(mutex_);
  Statement statement(*this, sql);
  if (!statement) return;
  bindPlain(statement.get(), values);
  const int count = sqlite3_column_count(statement.get());
  std::vector<std::string> columns;
  columns.reserve(count);
  for (int column = 0; column < count; ++column) {
    const char* name = sqlite3_column_name(statement.get(), column);
    columns.emplace_back(name ? name : "");
  }
  // One cell vector is reused for every row. readCell overwrites each cell, so a sink that moved
  // from it loses nothing.
  std::vector<SqlValue> cells(count);
  bool keep = true;
  while (statement.step() == SQLITE_ROW) {
    // After the first row with firstRowOnly, the rest are stepped but not read. The loop ends on
    // completion or on a failure that step has logged.
    if (!keep) continue;
    for (int column = 0; column < count; ++column) cells[column] = readCell(statement.get(), column);
    sink(columns, cells);
    keep = !firstRowOnly;
  }
}

std::vector<TableColumn> DBConnection::tableColumns(std::string_view table, std::string_view schema) {
  std::vector<TableColumn> columns;
  std::lock_guard lock(mutex_);
  // The name is bound, never pasted into the SQL.
  const std::string_view sql = schema.empty()
                                   ? "SELECT name, type FROM pragma_table_info(?1) ORDER BY cid"
                                   : "SELECT name, type FROM pragma_table_info(?1, ?2) ORDER BY cid";
  Statement statement(*this, sql);
  if (!statement) return columns;
  sqlite3_bind_text(statement.get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
  if (!schema.empty()) {
    sqlite3_bind_text(statement.get(), 2, schema.data(), static_cast<int>(schema.size()), SQLITE_TRANSIENT);
  }
  while (statement.step() == SQLITE_ROW) {
    auto text = [&](int column) {
      const unsigned char* value = sqlite3_column_text(statement.get(), column);
      return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    columns.push_back({text(0), text(1)});
  }
  return columns;
}

// Takes no lock of its own; it is reached only from columnTypes under insertData's lock. Gives -1
// when the version can't be read.
std::int64_t DBConnection::schemaVersion() {
  Statement statement(*this, "PRAGMA schema_version");
  if (!statement || statement.step() != SQLITE_ROW) return -1;
  return sqlite3_column_int64(statement.get(), 0);
}

// Lower-cased keys make "Main.People" and "main.people" share one entry; an unqualified table keys
// as ".people". Without refresh, an existing entry is returned as is.
const DBConnection::ColumnTypes& DBConnection::columnTypes(const StatementTable& table, bool refresh) {
  const std::string key = lowerAscii(table.schema) + "." + lowerAscii(table.name);
  auto [entry, created] = tableColumnsValues_.try_emplace(key);
  ColumnTypes& cached = entry->second;
  if (!created && !refresh) return cached;
  // A re-read is only worth it when the schema changed since the last one.
  const std::int64_t version = table.schema.empty() ? schemaVersion() : -1;
  if (!created && version >= 0 && version == cached.schemaVersion) return cached;
  for (TableColumn& column : tableColumns(table.name, table.schema)) {
    // Types already seen stay as first seen.
    cached.types.try_emplace(std::move(column.name), lowerAscii(column.type));
  }
  cached.schemaVersion = version;
  return cached;
}

// With no table found, no value is bound, and the statement still runs with every parameter NULL.
bool DBConnection::insertData(std::string_view sql, std::span<const KeyedValue> values) {
  std::lock_guard lock(mutex_);
  const std::optional<StatementTable> table = statementTable(sql);
  if (!table) {
    log_("No table found in '" + std::string(sql) + "'; its parameters stay NULL.");
  }
  // The declared type of the column a key names, or null when the table has no such column.
  bool refreshed = false;
  auto declaredType = [&](const std::string& key) -> const std::string* {
    if (!table) return nullptr;
    // Exact name first, then an ASCII case-insensitive match. refreshed is shared across keys, so
    // one insertData call re-reads the columns at most once, and later unknown keys stop after the
    // first attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const ColumnTypes& types = columnTypes(*table, attempt == 1);
      if (auto found = types.types.find(key); found != types.types.end()) return &found->second;
      for (const auto& [name, type] : types.types) {
        if (equalsIgnoringAsciiCase(name, key)) return &type;
      }
      if (refreshed) break;
      refreshed = true;
    }
    return nullptr;
  };

  // Column lookups in the loop run their own statements while this one is borrowed; the recursive
  // lock and the borrowing cache allow that.
  Statement statement(*this, sql);
  if (!statement) return false;
  const bool isUpdate = table && table->isUpdate;
  const KeyedValue* id = nullptr;
  int index = 1;
  for (const KeyedValue& value : values) {
    if (isUpdate && value.key == "id") {
      id = &value;
      continue;
    }
    if (const std::string* type = declaredType(value.key))
      bindTyped(statement.get(), index, *type, value.value);
    // The index advances even for an unbound key, so values map to parameters by position, not
    // name. For example, UPDATE keys age, id, name bind age to ?1, name to ?2 and id to ?3.
    ++index;
  }
  // With no "id" key, that last parameter stays NULL.
  if (isUpdate && id) bindTyped(statement.get(), index, "integer", id->value);
  return statement.step() == SQLITE_DONE;
}

std::int64_t DBConnection::lastInsertRowId() {
  std::lock_guard lock(mutex_);
  // 0 also when the database is not open.
  return database_ ? sqlite3_last_insert_rowid(database_) : 0;
}

}  // namespace tovi::library
