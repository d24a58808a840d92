#pragma once
// Slowing down guessing. After a few wrong PINs or wrong join codes from one
// address, that address must wait before it may try again, longer after each
// further miss; and the wrong PINs of all addresses together have a budget,
// since a LAN offers an attacker hundreds of addresses.
//
// Records live in the table "throttle", one row per key ("pin:<address>",
// "join:<address>", "pin:*" for the budget), found by that key; their age
// is indexed, so records no longer needed are dropped without reading the
// others, and their count stays bounded however many addresses guess.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/db.hpp"

namespace lw {

inline constexpr int THROTTLE_FREE_FAILURES = 5;       // misses before the first wait
inline constexpr int64_t THROTTLE_FIRST_WAIT = 30;     // seconds, doubled per further miss
inline constexpr int64_t THROTTLE_MAX_WAIT = 15 * 60;  // the wait grows no longer than this
inline constexpr int64_t THROTTLE_FORGET_AFTER = 24 * 60 * 60;
inline constexpr int64_t THROTTLE_MAX_ROWS = 4096;  // beyond this the oldest records go
// The budget: this many wrong PINs from all addresses together within the
// window, then every PIN check waits until the window ends.
inline constexpr int64_t PIN_BUDGET = 20;
inline constexpr int64_t PIN_BUDGET_WINDOW = 10 * 60;

struct ThrottleRecord {
  int64_t failures = 0;
  int64_t until = 0;         // per address: locked until; the budget: its window's end
  int64_t last_failure = 0;  // seconds since 1970
};

// Seconds the address must still wait at now; 0 when it may try.
int64_t throttle_wait(const std::optional<ThrottleRecord>& r, int64_t now);
// The record after one more miss at now.
ThrottleRecord after_failure(const std::optional<ThrottleRecord>& r, int64_t now);

// Seconds every PIN check must still wait at now because the budget is spent.
int64_t budget_wait(const std::optional<ThrottleRecord>& r, int64_t now);
// The budget after one more wrong PIN at now.
ThrottleRecord after_budget_failure(const std::optional<ThrottleRecord>& r, int64_t now);

// "30초", "1분", "14분 59초"; from an hour on to the minute, rounded up:
// "1시간", "23시간 59분".
std::string wait_text(int64_t seconds);
// "PIN을 여러 번 틀렸습니다. 30초 후에 다시 시도하세요"
std::string login_wait_message(int64_t seconds);
// "PIN을 틀린 시도가 너무 많아 PIN 확인을 잠시 멈췄습니다. 10분 후에 다시 시도하세요"
std::string budget_wait_message(int64_t seconds);
// "공유코드를 여러 번 틀렸습니다. 30초 후에 다시 시도하세요"
std::string join_wait_message(int64_t seconds);

// Record keys.
std::string pin_key(std::string_view ip);
std::string join_key(std::string_view ip);
inline constexpr std::string_view PIN_BUDGET_KEY = "pin:*";

// The stored record of the key; writes nothing.
std::optional<ThrottleRecord> load_throttle(Db& db, std::string_view key);
// Stores the record (the caller commits). A key not stored before also
// drops a bounded number of records that are a day old, or beyond the
// newest THROTTLE_MAX_ROWS.
void save_throttle(Db& db, std::string_view key, const ThrottleRecord& r, int64_t now);
void clear_throttle(Db& db, std::string_view key);

// Seconds since 1970 on the system clock.
int64_t unix_now();

}  // namespace lw
