#pragma once
// DBConnection: one SQLite database file used by scripts. It knows SQL and plain values only; the
// script binding ("data", database.h) turns script values into bind values and rows into objects.
//
//   DBConnection connection(log);
//   connection.initializeDatabase(folder, "main.db");
//   connection.executeQuery("INSERT INTO t VALUES (?)", {BindValue::text("x")});
//   connection.fetchResults("SELECT * FROM t", {}, [](const auto& columns, std::span<SqlValue> cells) {...});
//
// Every operation holds the connection's lock from before its statement is prepared until the
// statement is done with, so statements on one database never overlap; two operations are two
// sections. No SQL error escapes: failures give false, an empty result or 0, and a log line.
//
// Choices:
// - only the first statement of an SQL text runs; a non-empty rest is logged;
// - prepared statements are kept per SQL text (reset and cleared after each use), so a script that
//   runs the same SQL again skips the compilation;
// - "insertData" finds its table after INTO (INSERT, REPLACE) or UPDATE [OR ...], in any case, quotes
//   removed; a value key that is not a cached column re-reads the table's columns once (new columns
//   join, types already seen stay as first seen); a key differing from a column only in ASCII case
//   names that column, as it does in SQL.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovi::library {

// A value to bind to a statement parameter.
struct BindValue {
  enum class Kind : std::uint8_t { null, number, text };
  Kind kind = Kind::null;
  double number = 0;
  std::string text;  // UTF-8

  static BindValue null() { return {}; }
  static BindValue ofNumber(double value) { return {Kind::number, value, {}}; }
  static BindValue ofText(std::string value) { return {Kind::text, 0, std::move(value)}; }
};

// One member of the values object of a typed insert or update, in key order.
struct KeyedValue {
  std::string key;
  BindValue value;
};

// A cell read from a row, by the column's storage class.
struct SqlValue {
  enum class Kind : std::uint8_t { null, integer, real, text };
  Kind kind = Kind::null;
  std::int64_t integer = 0;
  double real = 0;
  std::u16string text;  // TEXT and BLOB, decoded as UTF-8 (malformed bytes as U+FFFD)
};

// Receives the rows of a query one by one: the column names (the same for every row) and the row's
// cells, which it may move from.
using RowSink = std::function<void(const std::vector<std::string>& columns, std::span<SqlValue> cells)>;

struct TableColumn {
  std::string name;
  std::string type;  // as declared
};

// The table a typed insert or update writes, as found in its SQL.
struct StatementTable {
  std::string schema;  // empty: as SQLite resolves an unqualified name
  std::string name;
  bool isUpdate = false;
};
std::optional<StatementTable> statementTable(std::string_view sql);

// Every "DEL FROM " that begins a word outside quotes and comments becomes "DELETE FROM ".
std::string expandDeleteShorthand(std::string_view sql);

class DBConnection {
 public:
  using LogSink = std::function<void(std::string_view line)>;

  explicit DBConnection(LogSink log);
  ~DBConnection();
  DBConnection(const DBConnection&) = delete;
  DBConnection& operator=(const DBConnection&) = delete;

  // Creates the folder (with its parents, mode 0700) and an empty file when missing, and opens the
  // file. On failure the handle is closed and stays none; every statement then fails.
  bool initializeDatabase(const std::filesystem::path& folder, std::string_view name);
  bool isOpen() const;

  // Prepares, binds the values to parameters 1, 2, ... (numbers cut toward zero), steps once; true
  // when the step completed.
  bool executeQuery(std::string_view sql, std::span<const BindValue> values);
  // Prepares and binds the same way and hands each row to the sink (inside the lock); no rows when
  // the statement fails. With firstRowOnly, the statement still runs to its end but only the first
  // row is handed over.
  void fetchResults(std::string_view sql, std::span<const BindValue> values, const RowSink& sink,
                    bool firstRowOnly = false);
  // Binds each value by the declared type of the column its key names (see database.h); for an
  // UPDATE the key "id" is bound last.
  bool insertData(std::string_view sql, std::span<const KeyedValue> values);
  // The table's columns in table order (none for an unknown table).
  std::vector<TableColumn> tableColumns(std::string_view table, std::string_view schema = {});
  // The row id of the last successful insert on this connection, 0 when none.
  std::int64_t lastInsertRowId();

 private:
  struct ColumnTypes {
    std::unordered_map<std::string, std::string> types;  // column name -> lower-cased declared type
    std::int64_t schemaVersion = -1;
  };
  class Statement;  // a prepared statement borrowed from the cache for one operation

  // A prepared statement for the SQL (from the cache when there), or none with a log line.
  sqlite3_stmt* prepare(std::string_view sql);
  // Resets the statement and keeps it for the next use of its SQL (finalizes it after a failure).
  void release(std::string_view sql, sqlite3_stmt* statement, bool failed);
  void bindPlain(sqlite3_stmt* statement, std::span<const BindValue> values);
  void logFailure(std::string_view what, std::string_view sql);
  const ColumnTypes& columnTypes(const StatementTable& table, bool refresh);
  std::int64_t schemaVersion();

  const LogSink log_;

  mutable std::recursive_mutex mutex_;
  // -- protected by mutex_
  sqlite3* database_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;  // idle prepared statements by SQL
  std::map<std::string, ColumnTypes> tableColumnsValues_;      // by lower-cased "schema.table"
};

}  // namespace tovi::library
