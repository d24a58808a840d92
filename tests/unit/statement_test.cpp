// Binding a statement's values in one call: each kind of value lands as the
// type and value SQLite is meant to hold, texts are copied, and a statement
// bound again runs again.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "store/statement.hpp"

using namespace lw;

namespace {

Db memory_db() { return Db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE); }

// The type and the text of what one bound value reads back as.
template <class T>
std::string bound(const T& value) {
  Db db = memory_db();
  SQLite::Statement q = statement(db, "SELECT typeof(?1) || ':' || COALESCE(CAST(?1 AS TEXT), 'NULL')", value);
  EXPECT_TRUE(q.executeStep());
  return q.getColumn(0).getString();
}

}  // namespace

TEST(Statement, EachKindOfValueBindsAsItsSqliteType) {
  const std::string text = "점심";
  const std::string_view view = std::string_view(text).substr(0, 3);  // the first syllable only
  EXPECT_EQ(bound(7), "integer:7");
  EXPECT_EQ(bound(std::numeric_limits<int64_t>::max()), "integer:9223372036854775807");
  EXPECT_EQ(bound(std::numeric_limits<int64_t>::min()), "integer:-9223372036854775808");
  EXPECT_EQ(bound(size_t{300}), "integer:300");
  EXPECT_EQ(bound(true), "integer:1");
  EXPECT_EQ(bound(1.5), "real:1.5");
  EXPECT_EQ(bound("meal"), "text:meal");
  EXPECT_EQ(bound(text.c_str()), "text:점심");
  EXPECT_EQ(bound(text), "text:점심");
  EXPECT_EQ(bound(view), "text:점");  // the view's length, not up to the string's end
  EXPECT_EQ(bound(std::string()), "text:");
  EXPECT_EQ(bound(nullptr), "null:NULL");
  EXPECT_EQ(bound(std::optional<std::string>()), "null:NULL");
  EXPECT_EQ(bound(std::optional<std::string>("memo")), "text:memo");
  EXPECT_EQ(bound(std::optional<int64_t>()), "null:NULL");
  EXPECT_EQ(bound(std::optional<int64_t>(42)), "integer:42");
}

TEST(Statement, TextsAreCopiedWhenBound) {
  // A statement may be stepped after the text it was bound from is gone.
  Db db = memory_db();
  std::string name = "김밥천국";
  SQLite::Statement q = statement(db, "SELECT ?, ?", std::string_view(name), std::string("분식") + "집");
  name.assign(name.size(), 'x');
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getString(), "김밥천국");
  EXPECT_EQ(q.getColumn(1).getString(), "분식집");
}

TEST(Statement, BindingAgainRunsTheStatementAgainWithTheNewValues) {
  Db db = memory_db();
  db.exec("CREATE TABLE t (k TEXT PRIMARY KEY, n INTEGER)");
  SQLite::Statement ins(db, "INSERT INTO t (k, n) VALUES (?, ?)");
  for (int64_t n : {1, 2, 3}) {
    bind_values(ins, "k" + std::to_string(n), n * 10);
    ins.exec();
  }
  SQLite::Statement find(db, "SELECT n FROM t WHERE k = ?");
  std::vector<int64_t> found;
  for (const char* k : {"k3", "k1", "none", "k2"}) {
    bind_values(find, k);  // the earlier run stopped on its row; this one starts over
    found.push_back(find.executeStep() ? find.getColumn(0).getInt64() : -1);
  }
  EXPECT_EQ(found, (std::vector<int64_t>{30, 10, -1, 20}));
  EXPECT_EQ(run(db, "UPDATE t SET n = n + 1 WHERE n >= ?", 20), 2);
  EXPECT_EQ(run(db, std::string("DELETE FROM t WHERE k = ?"), std::string_view("none")), 0);
  EXPECT_EQ(db.execAndGet("SELECT group_concat(n, ',') FROM (SELECT n FROM t ORDER BY k)").getString(), "10,21,31");
}
