#pragma once
// Slowing down PIN guessing: after a few wrong PINs from one address, that
// address must wait before it may try again, longer after each further miss.
//
// The record of an address lives in the settings table under
// "login_fail:<address>" as "<failures> <locked until> <last failure>"
// (seconds since 1970), so it holds across requests and restarts without a
// schema change. A success removes it; a record whose last failure is a day
// old counts as none.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/db.hpp"

namespace lw {

inline constexpr int LOGIN_FREE_FAILURES = 5;       // misses before the first wait
inline constexpr int64_t LOGIN_FIRST_WAIT = 30;     // seconds, doubled per further miss
inline constexpr int64_t LOGIN_MAX_WAIT = 15 * 60;  // the wait grows no longer than this
inline constexpr int64_t LOGIN_FORGET_AFTER = 24 * 60 * 60;

struct LoginRecord {
  int64_t failures = 0;
  int64_t locked_until = 0;
  int64_t last_failure = 0;
};

// The record text as stored, and back; a text that is no record reads as none.
std::string format_login_record(const LoginRecord& r);
std::optional<LoginRecord> parse_login_record(std::string_view text);

// Seconds the address must still wait at now; 0 when it may try.
int64_t login_wait(const std::optional<LoginRecord>& r, int64_t now);
// The record after one more wrong PIN at now.
LoginRecord after_login_failure(const std::optional<LoginRecord>& r, int64_t now);
// "PIN을 여러 번 틀렸습니다. 30초 후에 다시 시도하세요" with the wait in
// seconds, or minutes and seconds.
std::string login_wait_message(int64_t seconds);

// The stored record of the address; writes nothing.
std::optional<LoginRecord> load_login_record(Db& db, std::string_view ip);
// Stores the record (the caller commits), and drops records of other
// addresses that are old enough to count as none.
void save_login_failure(Db& db, std::string_view ip, const LoginRecord& r, int64_t now);
void clear_login_record(Db& db, std::string_view ip);

// Seconds since 1970 on the system clock.
int64_t unix_now();

}  // namespace lw
