#pragma once
// Statements with their values bound in one call, in the order of their ?s.
#include <SQLiteCpp/SQLiteCpp.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "store/db.hpp"

namespace lw {

namespace statement_detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// Integers of any width as SQLite's 64-bit integer, texts copied (so a
// temporary may be bound), none and nullptr as NULL.
template <class T>
void bind_one(SQLite::Statement& q, int index, const T& value) {
  if constexpr (is_optional<T>::value) {
    if (value)
      bind_one(q, index, *value);
    else
      q.bind(index);
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    q.bind(index);
  } else if constexpr (std::is_integral_v<T>) {
    q.bind(index, static_cast<int64_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    q.bind(index, static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    q.bind(index, value);
  } else if constexpr (std::is_convertible_v<const T&, const char*>) {
    q.bind(index, static_cast<const char*>(value));
  } else {
    q.bind(index, std::string(std::string_view(value)));
  }
}

}  // namespace statement_detail

// Resets q (so a statement run before can run again) and binds the values to
// its ?s, first to last; a ? left over keeps NULL, or what an earlier call bound.
template <class... Values>
void bind_values(SQLite::Statement& q, const Values&... values) {
  q.reset();
  int index = 0;
  (statement_detail::bind_one(q, ++index, values), ...);
}

// A statement of sql (a C string or a std::string) prepared on db with the
// values bound, ready to step.
template <class Sql, class... Values>
SQLite::Statement statement(Db& db, const Sql& sql, const Values&... values) {
  SQLite::Statement q(db, sql);
  bind_values(q, values...);
  return q;
}

// Runs a statement that returns no rows; the count of rows it changed.
template <class Sql, class... Values>
int run(Db& db, const Sql& sql, const Values&... values) {
  SQLite::Statement q = statement(db, sql, values...);
  return q.exec();
}

}  // namespace lw
