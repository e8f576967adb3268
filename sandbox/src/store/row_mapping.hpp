// One column list per table. A table's row type names its columns once, in Table<Row>::fields;
// the SELECT list, the reader and the INSERT are all built from that list, so they cannot fall
// out of step. The key column "id" is not in the list: it is read first and never inserted.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <optional>
#include <string>

namespace norvek::sandbox::rows {

// Specialised per row type:
//   static constexpr const char* kName = "table";
//   template <typename R, typename Visit> static void fields(R& row, Visit&& visit);
//     visit("column", row.member) for every column but the key, in table order.
//   static constexpr bool kKeyed = true;  // when the table has an "id" read into row.id
template <typename Row>
struct Table;

inline void read_value(const SQLite::Column& c, std::int64_t& v) { v = c.getInt64(); }
inline void read_value(const SQLite::Column& c, int& v) { v = c.getInt(); }
inline void read_value(const SQLite::Column& c, double& v) { v = c.getDouble(); }
inline void read_value(const SQLite::Column& c, bool& v) { v = c.getInt() != 0; }
inline void read_value(const SQLite::Column& c, std::string& v) {
  v = c.isNull() ? std::string() : c.getString();
}
template <typename T>
void read_value(const SQLite::Column& c, std::optional<T>& v) {
  if (c.isNull()) {
    v.reset();
    return;
  }
  T value{};
  read_value(c, value);
  v = value;
}

inline void bind_value(SQLite::Statement& q, int i, std::int64_t v) { q.bind(i, v); }
inline void bind_value(SQLite::Statement& q, int i, int v) { q.bind(i, v); }
inline void bind_value(SQLite::Statement& q, int i, double v) { q.bind(i, v); }
inline void bind_value(SQLite::Statement& q, int i, bool v) { q.bind(i, v ? 1 : 0); }
inline void bind_value(SQLite::Statement& q, int i, const std::string& v) { q.bind(i, v); }
template <typename T>
void bind_value(SQLite::Statement& q, int i, const std::optional<T>& v) {
  if (v) {
    bind_value(q, i, *v);
  } else {
    q.bind(i);
  }
}

// "id, a, b" (or "a, b" for tables without a key); prefix qualifies each name ("d.").
template <typename Row>
std::string columns(const std::string& prefix = "") {
  std::string out = Table<Row>::kKeyed ? prefix + "id" : "";
  Row probe{};
  Table<Row>::fields(probe, [&](const char* name, auto&) {
    if (!out.empty()) out += ", ";
    out += prefix + name;
  });
  return out;
}

// "SELECT <columns> FROM <table>"; callers add WHERE and ORDER BY.
template <typename Row>
std::string select_from() {
  return "SELECT " + columns<Row>() + " FROM " + Table<Row>::kName;
}

template <typename Row>
Row read(SQLite::Statement& q, int first = 0) {
  Row row{};
  int i = first;
  if constexpr (Table<Row>::kKeyed) read_value(q.getColumn(i++), row.id);
  Table<Row>::fields(row, [&](const char*, auto& member) { read_value(q.getColumn(i++), member); });
  return row;
}

// Inserts every column but the key; returns the new row's id.
template <typename Row>
std::int64_t insert(SQLite::Database& db, const Row& row) {
  std::string names, marks;
  Table<Row>::fields(row, [&](const char* name, const auto&) {
    names += (names.empty() ? "" : ", ") + std::string(name);
    marks += marks.empty() ? "?" : ", ?";
  });
  SQLite::Statement q(db, std::string("INSERT INTO ") + Table<Row>::kName + " (" + names +
                              ") VALUES (" + marks + ")");
  int i = 1;
  Table<Row>::fields(row, [&](const char*, const auto& member) { bind_value(q, i++, member); });
  q.exec();
  return db.getLastInsertRowid();
}

}  // namespace norvek::sandbox::rows
