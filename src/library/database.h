#pragma once
// "data" (`PHPDataWrap`) and the database objects it hands out (`PHPData`): the scripts' three
// SQLite databases, opened once before the program starts.
//
//   openDatabases(interpretation, databaseFolder());   // "player", "cinema", "tv"; publishes "data"
//
// `PHPData` functions, each one lock section of its connection (db_connection.h):
//   "execute"(sql[, values])     the null marker; "DEL FROM " at the start of a word becomes
//                                "DELETE FROM "
//   "get_rows"(sql[, values])    a list of row objects; [] when sql is not a text or fails
//   "get_row"(sql[, values])     the first row object; the text "NULL" when there is none; the null
//                                marker when sql is not a text
//   "_"(sql, values object)      no value; binds each member by the declared type of its column
//   "table_columns"(table)       the column names in table order
//   "last_insert_id"()           the row id of the last insert, 0 when none
//   "generate_uuid"()            a random version-4 UUID in upper-case hexadecimal, 8-4-4-4-12
//
// Values of the first three bind to parameters 1, 2, ... in order: a text as text, a number cut
// toward zero to an integer, a boolean as 1 or 0, the null marker as NULL; a list or map binds NULL
// (logged). A values argument that is not a list binds nothing. A row maps each column name, in
// column order, to an integer, a double, a text (TEXT and BLOB), or "" for NULL; it is built as
// plain data is made into objects, so a stored "[]" reads back as an empty list. "_" with values
// that are not a map runs nothing (logged).

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "library/db_connection.h"
#include "values/script_function.h"

namespace tovi::interpreter {
class PHPInterpretation;
}

namespace tovi::library {

class PHPData final : public values::PHPScriptObject {
 public:
  explicit PHPData(std::shared_ptr<DBConnection> connection);

  void init(values::PHPScriptFunction& context);
  DBConnection& connection() const noexcept { return *connection_; }
  std::shared_ptr<DBConnection> sharedConnection() const noexcept { return connection_; }

 private:
  const std::shared_ptr<DBConnection> connection_;
};

class PHPDataWrap final : public values::PHPScriptObject {
 public:
  // Instance name -> database object.
  using Instances = std::map<std::u16string, values::Ref<PHPData>, std::less<>>;

  explicit PHPDataWrap(Instances instances);

  void init(values::PHPScriptFunction& context);
  // The database object registered under the name, or null.
  PHPData* instance(std::u16string_view name) const;
  // The database objects too, so the end of the run reaches them and breaks their cycles.
  void enumerateReferences(const values::ReferenceVisitor& visitor) const override;

 private:
  const Instances instances_;
};

// The folder of the databases: $XDG_DATA_HOME/tovi, or ~/.local/share/tovi when XDG_DATA_HOME is unset,
// empty or relative.
std::filesystem::path databaseFolder();

// Opens "main.db" ("player"), "ToviCinema.db" ("cinema") and "ToviTV.db" ("tv") in the folder, in that
// order, and publishes "data" in the interpretation. A file that fails to open is logged and its
// object answers every statement as failed.
void openDatabases(interpreter::PHPInterpretation& interpretation, const std::filesystem::path& folder);

}  // namespace tovi::library
