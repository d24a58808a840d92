#pragma once
// The key/value settings store (table settings).
#include <map>
#include <string>
#include <string_view>

#include "store/db.hpp"

namespace lw {

// The stored value, or def when the key has no row.
std::string get_set(Db& db, std::string_view key, std::string_view def = "");
// Insert or replace in one statement; the caller commits.
void put_set(Db& db, std::string_view key, std::string_view value);

// The installation's settings (setup_done, admin_ips, title, pin_hash,
// public_url, open_create), read with one statement, so that everything one
// request tells about them comes from the same moment of the file.
class Settings {
 public:
  static Settings read(Db& db);
  // The value stored for the key, or def when it has no row.
  std::string get(std::string_view key, std::string_view def = "") const;

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// Setting "open_create" (default "1"): anybody may create groups.
inline bool open_create(const Settings& s) { return s.get("open_create", "1") == "1"; }

}  // namespace lw
