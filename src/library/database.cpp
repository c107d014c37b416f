/*
 * Exposes SQLite databases to scripts through DBConnection. The query functions registered on a
 * PHPData object copy the object's connection, convert their arguments into BindValues and run one
 * connection call. They then turn result cells back into script values, with RowBuilder making one
 * map per row. PHPDataWrap holds the PHPData objects by instance name and returns one through
 * "fetch". openDatabases creates one connection and one PHPData per database file in the folder
 * that databaseFolder derives from the environment, then publishes the wrap in the interpretation.
 */
#include "library/database.h"

#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "interpreter/interpretation.h"
#include "interpreter/native_binding.h"
#include "values/json_conversion.h"
#include "values/text.h"

namespace tovi::library {

using values::PlainData;
using values::Ref;
using values::Value;

namespace {

// The connection of the database object the function was registered on (null once it is released).
std::shared_ptr<DBConnection> connectionOf(NativeCall& call) {
  // The shared pointer is copied, so the connection stays alive for the whole call even if the
  // object lets it go.
  Ref<PHPData> data = call.ownerAs<PHPData>();
  return data ? data->sharedConnection() : nullptr;
}

std::string sqlOf(NativeCall& call) {
  return values::utf16ToUtf8(call[0].textView());
}

// One value to bind, as plain data gives it.
BindValue bindValueOf(const Value& value, NativeCall& call) {
  switch (value.kind()) {
    case values::ValueKind::Text:
      return BindValue::ofText(value.toUtf8());
    case values::ValueKind::Number:
      return BindValue::ofNumber(value.numberValue());
    case values::ValueKind::Null:
      return BindValue::null();
    default:
      break;
  }
  // Booleans and objects go through the interpretation's conversion to plain data; without an
  // interpretation the data stays null and NULL is bound.
  const PlainData data = call.interpretation() ? call.interpretation()->toJSON(value) : PlainData();
  switch (data.type()) {
    case PlainData::value_t::string:
      return BindValue::ofText(data.get<std::string>());
    case PlainData::value_t::boolean:
      return BindValue::ofNumber(data.get<bool>() ? 1 : 0);
    case PlainData::value_t::number_integer:
    case PlainData::value_t::number_unsigned:
    case PlainData::value_t::number_float:
      return BindValue::ofNumber(data.get<double>());
    case PlainData::value_t::array:
    case PlainData::value_t::object:
      call.log("data: a list or map cannot be bound; NULL is bound in its place");
      return BindValue::null();
    default:
      return BindValue::null();
  }
}

// The values argument of "execute", "get_rows" and "get_row": the items of a list object; anything
// else binds nothing.
std::vector<BindValue> valuesArgument(NativeCall& call, std::size_t index) {
  std::vector<BindValue> bound;
  const Value& argument = call[index];
  values::PHPScriptObject* list = argument.asObject();
  if (list && !list->isFunction() && list->getIsArray()) {
    for (const Value& item : list->itemsSnapshot()) bound.push_back(bindValueOf(item, call));
  } else if (!argument.isUndefinedOrNothing() && !argument.isText() && !argument.isNull()) {
    call.log("data: the values argument is not a list; nothing is bound");
  }
  return bound;
}

Value cellValue(SqlValue& cell) {
  switch (cell.kind) {
    case SqlValue::Kind::integer:
      return Value::integer(cell.integer);
    case SqlValue::Kind::real:
      return Value::number(cell.real);
    case SqlValue::Kind::text:
      // The cell's text is moved out, so a cell gives its value once.
      return Value::text(std::move(cell.text));
    case SqlValue::Kind::null:
      break;
  }
  // A NULL column becomes the empty text, not the null marker.
  return Value::text(std::u16string());
}

// Row objects as plain data is made into objects: a map of this interpretation whose members are
// stored through the keyed setter, in column order.
class RowBuilder {
 public:
  explicit RowBuilder(values::InterpretationLink* interpretation) : interpretation_(interpretation) {}

  Value row(const std::vector<std::string>& columns, std::span<SqlValue> cells) {
    // Within one statement every row has the same columns, so the key texts are built for the
    // first row and reused; they are rebuilt only when the column count changes.
    if (keys_.size() != columns.size()) {
      keys_.clear();
      for (const std::string& name : columns) keys_.push_back(Value::textFromUtf8(name));
    }
    Ref<values::PHPScriptObject> map = values::newScriptObject();
    map->setInterpretation(Ref<values::InterpretationLink>(interpretation_));
    map->setIsArray(false);
    for (std::size_t column = 0; column < keys_.size(); ++column) {
      map->setDictionaryValue(keys_[column], cellValue(cells[column]), nullptr);
    }
    map->setParentContext(nullptr);
    return Value::object(std::move(map));
  }

 private:
  values::InterpretationLink* interpretation_;
  std::vector<Value> keys_;  // the column names as texts, made once per statement
};

Value execute(NativeCall& call) {
  if (!call[0].isText()) return Value::null();
  const std::shared_ptr<DBConnection> connection = connectionOf(call);
  // Without a connection nothing runs; the result is the null marker either way.
  if (connection) connection->executeQuery(expandDeleteShorthand(sqlOf(call)), valuesArgument(call, 1));
  return Value::null();
}

Value getRows(NativeCall& call) {
  const std::shared_ptr<DBConnection> connection = connectionOf(call);
  // A non-text sql or a released connection gives an empty list, not null.
  if (!call[0].isText() || !connection) return call.newList({});
  RowBuilder builder(call.interpretationLink());
  std::vector<Value> rows;
  connection->fetchResults(sqlOf(call), valuesArgument(call, 1),
                           [&](const std::vector<std::string>& columns, std::span<SqlValue> cells) {
                             rows.push_back(builder.row(columns, cells));
                           });
  return call.newList(std::move(rows));
}

Value getRow(NativeCall& call) {
  const std::shared_ptr<DBConnection> connection = connectionOf(call);
  // The sql check comes first: a non-text sql gives the null marker even when the connection is
  // gone, which alone would give the "NULL" text.
  if (!call[0].isText()) return Value::null();
  if (!connection) return nullText();
  RowBuilder builder(call.interpretationLink());
  Value row;
  connection->fetchResults(
      sqlOf(call), valuesArgument(call, 1),
      [&](const std::vector<std::string>& columns, std::span<SqlValue> cells) {
        row = builder.row(columns, cells);
      },
      /*firstRowOnly=*/true);
  // row is still nothing when the query delivered no row, and then the "NULL" text is returned.
  return row.isNothing() ? nullText() : row;
}

Value insert(NativeCall& call) {
  const std::shared_ptr<DBConnection> connection = connectionOf(call);
  values::PHPScriptObject* object = call.object(1);
  if (!connection) return Value();
  if (!object || object->isFunction() || object->getIsArray()) {
    call.log("_: the values argument is not a map; nothing runs");
    return Value();
  }
  std::vector<KeyedValue> keyed;
  // Text keys name columns directly and number keys by their text form, so key 3 names column "3";
  // any other key is skipped.
  for (const Value& key : object->keysSnapshot()) {
    std::string name;
    if (key.isText()) {
      name = key.toUtf8();
    } else if (key.isNumber()) {
      name = values::utf16ToUtf8(values::numberToText(key.numberValue()));
    } else {
      continue;  // a private slot, not a member scripts name
    }
    keyed.push_back({std::move(name), bindValueOf(object->rawMember(key), call)});
  }
  // The table name is argument 0, read as text.
  connection->insertData(values::utf16ToUtf8(call.text(0)), keyed);
  return Value();
}

Value tableColumns(NativeCall& call) {
  std::vector<Value> names;
  const std::shared_ptr<DBConnection> connection = connectionOf(call);
  if (!connection) return call.newList({});
  for (const TableColumn& column : connection->tableColumns(values::utf16ToUtf8(call.text(0)))) {
    names.push_back(Value::textFromUtf8(column.name));
  }
  return call.newList(std::move(names));
}

Value lastInsertId(NativeCall& call) {
  const std::shared_ptr<DBConnection> connection = connectionOf(call);
  // 0 also when the object has no connection.
  return Value::integer(connection ? connection->lastInsertRowId() : 0);
}

std::u16string randomUuid() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may fill fewer bytes than asked or fail; the loop asks again for the rest until all
  // 16 bytes are set.
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 group the 32 hex digits as 8-4-4-4-12, 36 characters in
    // all, which is the size reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back(u'-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}

Value generateUuid(NativeCall&) {
  return Value::text(randomUuid());
}

// The names scripts call on a database object, each mapped to its native function; init registers
// them all.
constexpr NativeFunctionEntry kDataFunctions[] = {
    {u"execute", &execute},
    {u"get_rows", &getRows},
    {u"get_row", &getRow},
    {u"_", &insert},
    {u"table_columns", &tableColumns},
    {u"last_insert_id", &lastInsertId},
    {u"generate_uuid", &generateUuid},
};

Value fetch(NativeCall& call) {
  Ref<PHPDataWrap> wrap = call.ownerAs<PHPDataWrap>();
  // A missing owner, a non-text name or an unknown name all give no value.
  if (!wrap || !call[0].isText()) return Value();
  PHPData* data = wrap->instance(call[0].textView());
  return data ? Value::object(data) : Value();
}

constexpr NativeFunctionEntry kDataWrapFunctions[] = {
    {u"fetch", &fetch},
};

}  // namespace

PHPData::PHPData(std::shared_ptr<DBConnection> connection) : connection_(std::move(connection)) {}

void PHPData::init(values::PHPScriptFunction& context) {
  initNativeObject(*this, context);
  registerNativeFunctions(*this, kDataFunctions);
}

PHPDataWrap::PHPDataWrap(Instances instances) : instances_(std::move(instances)) {}

void PHPDataWrap::init(values::PHPScriptFunction& context) {
  initNativeObject(*this, context);
  registerNativeFunctions(*this, kDataWrapFunctions);
}

PHPData* PHPDataWrap::instance(std::u16string_view name) const {
  // The transparent comparator of Instances lets the view be looked up without building a
  // u16string key.
  auto found = instances_.find(name);
  return found == instances_.end() ? nullptr : found->second.get();
}

void PHPDataWrap::enumerateReferences(const values::ReferenceVisitor& visitor) const {
  PHPScriptObject::enumerateReferences(visitor);
  // Each database object is visited after the object's own references.
  for (const auto& [name, data] : instances_) visitor(*data);
}

std::filesystem::path databaseFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // Only an absolute XDG_DATA_HOME counts: with XDG_DATA_HOME=/data the folder is /data/tovi,
  // while a relative "data" falls through to HOME.
  if (dataHome && dataHome[0] == '/') return std::filesystem::path(dataHome) / "tovi";
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to the user's password database entry, and to "/" when there
  // is none.
  if (!home || !home[0]) {
    const passwd* entry = ::getpwuid(::getuid());
    home = entry ? entry->pw_dir : "/";
  }
  return std::filesystem::path(home) / ".local" / "share" / "tovi";
}

void openDatabases(interpreter::PHPInterpretation& interpretation, const std::filesystem::path& folder) {
  struct File {
    const char16_t* instance;
    const char* name;
  };
  static constexpr File kFiles[] = {
      {u"player", "main.db"}, {u"cinema", "ToviCinema.db"}, {u"tv", "ToviTV.db"}};
  // Held like every object of the run holds its interpretation; the end of the run breaks the cycle.
  auto log = [interpretation = Ref<interpreter::PHPInterpretation>(&interpretation)](std::string_view line) {
    interpretation->diagnostic(line);
  };
  values::PHPScriptFunction& context = *interpretation.currentContext();
  PHPDataWrap::Instances instances;
  for (const File& file : kFiles) {
    // Each database gets its own connection, and all of them log to the same interpretation.
    auto connection = std::make_shared<DBConnection>(log);
    (void)connection->initializeDatabase(folder, file.name);
    Ref<PHPData> data = values::make<PHPData>(std::move(connection));
    data->init(context);
    instances.emplace(file.instance, std::move(data));
  }
  Ref<PHPDataWrap> wrap = values::make<PHPDataWrap>(std::move(instances));
  wrap->init(context);
  // The wrap is published only after all three objects are made and initialised in the current
  // context.
  interpretation.setPHPData(std::move(wrap));
}

}  // namespace tovi::library
