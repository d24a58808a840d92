/*
 * Helpers that reduce a reply or a database to plain values a test can compare. The scalar
 * overload for a TestServer opens a handle for that one query and hands it to the Db overload.
 */
#include "tests/support/checks.hpp"

#include <gtest/gtest.h>

#include "store/settings.hpp"

namespace lw::test {

std::vector<std::string> keys(const Json& obj) {
  std::vector<std::string> out;
  for (const auto& member : obj.as_object()) out.push_back(member.first);
  return out;
}

void expect_error(const HttpResponse& r, int status, const std::string& message) {
  EXPECT_EQ(r.status, status) << r.body;
  // The message is pasted in without escaping, so one with quotes or backslashes must be passed in
  // its JSON form.
  EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"" + message + "\"}");
}

int64_t scalar(Db& db, const std::string& sql, std::initializer_list<int64_t> binds) {
  SQLite::Statement q(db, sql);
  int at = 1;
  for (int64_t v : binds) q.bind(at++, v);
  if (!q.executeStep()) {
    ADD_FAILURE() << "no row: " << sql;
    return 0;
  }
  return q.getColumn(0).getInt64();
}

int64_t scalar(const TestServer& srv, const std::string& sql, std::initializer_list<int64_t> binds) {
  Db db = srv.db();
  return scalar(db, sql, binds);
}

std::string setting(const std::string& db_path, const std::string& key, const std::string& def) {
  Db db = open_db(db_path);
  return get_set(db, key, def);
}

}  // namespace lw::test
