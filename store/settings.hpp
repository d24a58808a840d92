#pragma once
// The key/value settings store (table settings).
#include <string>
#include <string_view>

#include "store/db.hpp"

namespace lw {

// The stored value, or def when the key has no row.
std::string get_set(Db& db, std::string_view key, std::string_view def = "");
// Insert or replace in one statement; the caller commits.
void put_set(Db& db, std::string_view key, std::string_view value);

}  // namespace lw
