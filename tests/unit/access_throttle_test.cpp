// The wait after wrong PINs: how it grows, when it ends, how it is stored.
#include <gtest/gtest.h>

#include "access/login_throttle.hpp"
#include "tests/support/temp_db.hpp"

namespace lw {
namespace {

TEST(LoginThrottle, FiveFreeMissesThenThirtySecondsDoublingToFifteenMinutes) {
  const int64_t t0 = 1'800'000'000;
  std::optional<LoginRecord> r;
  int64_t now = t0;
  // Expected wait after the n-th miss (1-based), each miss made as soon as
  // the previous wait has run out.
  const int64_t waits[] = {0, 0, 0, 0, 30, 60, 120, 240, 480, 900, 900, 900};
  for (int64_t want : waits) {
    ASSERT_EQ(login_wait(r, now), 0) << "the address may try at " << now - t0;
    r = after_login_failure(r, now);
    EXPECT_EQ(login_wait(r, now), want) << "after miss " << r->failures;
    if (want) {
      EXPECT_EQ(login_wait(r, now + want - 1), 1);
      EXPECT_EQ(login_wait(r, now + want), 0);
    }
    now += want;
  }
  EXPECT_EQ(r->failures, 12);
}

TEST(LoginThrottle, ADayWithoutMissesForgetsThemAndAClockSetBackStaysBounded) {
  const int64_t t0 = 1'800'000'000;
  std::optional<LoginRecord> r;
  for (int i = 0; i < 6; ++i) r = after_login_failure(r, t0);
  EXPECT_EQ(login_wait(r, t0), 60);
  EXPECT_EQ(after_login_failure(r, t0 + LOGIN_FORGET_AFTER).failures, 1);
  EXPECT_EQ(login_wait(r, t0 + LOGIN_FORGET_AFTER), 0);
  LoginRecord far{9, t0 + 10 * LOGIN_MAX_WAIT, t0};
  EXPECT_EQ(login_wait(far, t0), LOGIN_MAX_WAIT);
}

TEST(LoginThrottle, RecordTextAndMessages) {
  LoginRecord r{6, 1800000060, 1800000000};
  EXPECT_EQ(format_login_record(r), "6 1800000060 1800000000");
  auto back = parse_login_record("6 1800000060 1800000000");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->failures, 6);
  EXPECT_EQ(back->locked_until, 1800000060);
  EXPECT_EQ(back->last_failure, 1800000000);
  for (const char* bad : {"", "6", "6 1", "x 1 2", "-1 1 2", "1 2 3 4"})
    EXPECT_FALSE(parse_login_record(bad)) << bad;

  EXPECT_EQ(login_wait_message(30), "PIN을 여러 번 틀렸습니다. 30초 후에 다시 시도하세요");
  EXPECT_EQ(login_wait_message(60), "PIN을 여러 번 틀렸습니다. 1분 후에 다시 시도하세요");
  EXPECT_EQ(login_wait_message(899), "PIN을 여러 번 틀렸습니다. 14분 59초 후에 다시 시도하세요");
}

TEST(LoginThrottle, StoredPerAddressAndOldRecordsAreDropped) {
  test::TempDb tmp;
  Db& db = tmp.db();
  const int64_t t0 = 1'800'000'000;
  save_login_failure(db, "10.0.0.1", after_login_failure(std::nullopt, t0), t0);
  auto r = load_login_record(db, "10.0.0.1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->failures, 1);
  EXPECT_FALSE(load_login_record(db, "10.0.0.2"));

  // A miss a day later from another address drops the first one's record.
  save_login_failure(db, "10.0.0.2", after_login_failure(std::nullopt, t0 + LOGIN_FORGET_AFTER),
                     t0 + LOGIN_FORGET_AFTER);
  EXPECT_FALSE(load_login_record(db, "10.0.0.1"));
  EXPECT_TRUE(load_login_record(db, "10.0.0.2"));
  clear_login_record(db, "10.0.0.2");
  EXPECT_FALSE(load_login_record(db, "10.0.0.2"));
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM settings").getInt64(), 0);
}

}  // namespace
}  // namespace lw
