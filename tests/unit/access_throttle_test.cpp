// The waits after wrong PINs and join codes: how they grow, when they end,
// the budget of all addresses together, and how the records are kept.
#include <gtest/gtest.h>

#include "access/throttle.hpp"
#include "tests/support/temp_db.hpp"

namespace lw {
namespace {

constexpr int64_t T0 = 1'800'000'000;

TEST(Throttle, FiveFreeMissesThenThirtySecondsDoublingToFifteenMinutes) {
  std::optional<ThrottleRecord> r;
  int64_t now = T0;
  // Expected wait after the n-th miss (1-based), each miss made as soon as
  // the previous wait has run out.
  const int64_t waits[] = {0, 0, 0, 0, 30, 60, 120, 240, 480, 900, 900, 900};
  for (int64_t want : waits) {
    ASSERT_EQ(throttle_wait(r, now), 0) << "the address may try at " << now - T0;
    r = after_failure(r, now);
    EXPECT_EQ(throttle_wait(r, now), want) << "after miss " << r->failures;
    if (want) {
      EXPECT_EQ(throttle_wait(r, now + want - 1), 1);
      EXPECT_EQ(throttle_wait(r, now + want), 0);
    }
    now += want;
  }
  EXPECT_EQ(r->failures, 12);
}

TEST(Throttle, ADayWithoutMissesForgetsThemAndAClockSetBackStaysBounded) {
  std::optional<ThrottleRecord> r;
  for (int i = 0; i < 6; ++i) r = after_failure(r, T0);
  EXPECT_EQ(throttle_wait(r, T0), 60);
  EXPECT_EQ(after_failure(r, T0 + THROTTLE_FORGET_AFTER).failures, 1);
  EXPECT_EQ(throttle_wait(r, T0 + THROTTLE_FORGET_AFTER), 0);
  ThrottleRecord far{9, T0 + 10 * THROTTLE_MAX_WAIT, T0};
  EXPECT_EQ(throttle_wait(far, T0), THROTTLE_MAX_WAIT);
}

// Twenty misses of any addresses within ten minutes stop every check until
// the window that they fell in ends; a new window then starts afresh.
TEST(Throttle, TheBudgetOfAllAddressesTogether) {
  std::optional<ThrottleRecord> b;
  for (int i = 0; i < PIN_BUDGET; ++i) {
    ASSERT_EQ(budget_wait(b, T0 + i), 0) << i;
    b = after_budget_failure(b, T0 + i);
  }
  EXPECT_EQ(budget_wait(b, T0 + PIN_BUDGET), PIN_BUDGET_WINDOW - PIN_BUDGET);
  EXPECT_EQ(budget_wait(b, T0 + PIN_BUDGET_WINDOW - 1), 1);
  EXPECT_EQ(budget_wait(b, T0 + PIN_BUDGET_WINDOW), 0);
  ThrottleRecord next = after_budget_failure(b, T0 + PIN_BUDGET_WINDOW);
  EXPECT_EQ(next.failures, 1);
  EXPECT_EQ(next.until, T0 + 2 * PIN_BUDGET_WINDOW);
  // Misses spread thinner than the budget never stop anyone.
  std::optional<ThrottleRecord> thin;
  for (int64_t t = T0; t < T0 + 10 * PIN_BUDGET_WINDOW; t += PIN_BUDGET_WINDOW / (PIN_BUDGET - 1)) {
    EXPECT_EQ(budget_wait(thin, t), 0);
    thin = after_budget_failure(thin, t);
  }
  // A clock set far back opens a new window instead of a longer wait.
  ThrottleRecord spent{PIN_BUDGET, T0 + PIN_BUDGET_WINDOW, T0};
  EXPECT_EQ(after_budget_failure(spent, T0 - 3600).until, T0 - 3600 + PIN_BUDGET_WINDOW);
  EXPECT_LE(budget_wait(spent, T0 - 3600), PIN_BUDGET_WINDOW);
}

TEST(Throttle, Messages) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {login_wait_message(30), "PIN을 여러 번 틀렸습니다. 30초 후에 다시 시도하세요"},
      {login_wait_message(60), "PIN을 여러 번 틀렸습니다. 1분 후에 다시 시도하세요"},
      {login_wait_message(899), "PIN을 여러 번 틀렸습니다. 14분 59초 후에 다시 시도하세요"},
      {join_wait_message(30), "공유코드를 여러 번 틀렸습니다. 30초 후에 다시 시도하세요"},
      {budget_wait_message(600), "PIN을 틀린 시도가 너무 많아 PIN 확인을 잠시 멈췄습니다. 10분 후에 다시 시도하세요"},
      {wait_text(3599), "59분 59초"},
      {wait_text(3600), "1시간"},
      {wait_text(3601), "1시간 1분"},
      {wait_text(24 * 3600 - 1), "24시간"},
      {wait_text(23 * 3600 + 59 * 60), "23시간 59분"},
  };
  for (const Case& k : cases) EXPECT_EQ(k.got, k.want);
}

int64_t rows(Db& db) { return db.execAndGet("SELECT COUNT(*) FROM throttle").getInt64(); }

TEST(Throttle, StoredPerKeyAndOldRecordsAreDropped) {
  test::TempDb tmp;
  Db& db = tmp.db();
  save_throttle(db, pin_key("10.0.0.1"), after_failure(std::nullopt, T0), T0);
  auto r = load_throttle(db, pin_key("10.0.0.1"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->failures, 1);
  EXPECT_FALSE(load_throttle(db, pin_key("10.0.0.2")));
  EXPECT_FALSE(load_throttle(db, join_key("10.0.0.1")));  // PINs and codes are counted apart

  // A new record a day later drops the first one.
  save_throttle(db, join_key("10.0.0.2"), after_failure(std::nullopt, T0 + THROTTLE_FORGET_AFTER),
                T0 + THROTTLE_FORGET_AFTER);
  EXPECT_FALSE(load_throttle(db, pin_key("10.0.0.1")));
  EXPECT_TRUE(load_throttle(db, join_key("10.0.0.2")));
  clear_throttle(db, join_key("10.0.0.2"));
  EXPECT_EQ(rows(db), 0);
}

// However many addresses guess, the table stays near its bound: each new
// record drops some of the oldest, a bounded number at a time.
TEST(Throttle, TheCountOfRecordsIsBounded) {
  test::TempDb tmp;
  Db& db = tmp.db();
  save_throttle(db, std::string(PIN_BUDGET_KEY), ThrottleRecord{3, T0 + 600, T0}, T0);
  db.exec("BEGIN");
  for (int64_t i = 0; i < THROTTLE_MAX_ROWS + 100; ++i)
    save_throttle(db, pin_key("10.1." + std::to_string(i)), ThrottleRecord{1, 0, T0 + i / 10}, T0 + i / 10);
  db.exec("COMMIT");
  EXPECT_LE(rows(db), THROTTLE_MAX_ROWS + 12);  // records of one second are kept together, and the budget
  // Newest kept, oldest gone.
  EXPECT_TRUE(load_throttle(db, pin_key("10.1." + std::to_string(THROTTLE_MAX_ROWS + 99))));
  EXPECT_FALSE(load_throttle(db, pin_key("10.1.0")));
  EXPECT_TRUE(load_throttle(db, PIN_BUDGET_KEY)) << "a crowd of new addresses wiped the budget";

  // A file that holds far more (written elsewhere) shrinks with each new
  // record rather than in one long hold of the lock.
  db.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
      "INSERT INTO throttle SELECT 'x' || i, 1, 0, 0 FROM n");
  int64_t before = rows(db);
  save_throttle(db, pin_key("10.2.0.1"), ThrottleRecord{1, 0, T0 + 1000}, T0 + 1000);
  EXPECT_LT(rows(db), before);
  EXPECT_GT(rows(db), before - 100);
}

}  // namespace
}  // namespace lw
