#pragma once
// Room on the disk held back for the administrator's clean-up. A deletion
// (and a restore) needs room for its rollback journal; on a full disk it
// would fail exactly when junk must be removed. A file of zeros in the data
// folder keeps that room: given up when such a clean-up meets a full disk,
// made again once there is room.
#include <cstdint>
#include <optional>
#include <string>

namespace lw {

// DATA/ladlewheel.reserve.
std::string reserve_path(const std::string& data_dir);

// The reserve for a database of db_bytes: twice its size (a deletion's
// journal holds at most every page it changes), within 1 MB and 64 MB.
int64_t reserve_target(int64_t db_bytes);

// Makes or grows the reserve to its target for the database at db_path;
// never fails (a reserve that cannot be made now is made on a later call).
// Ordinarily only while it leaves at least as much free as it takes; right
// after a clean-up gave it up (regained set), from the room it gave.
void ensure_reserve(const std::string& data_dir, const std::string& db_path, bool regained = false);

// Removes the reserve. True when there was one to remove.
bool release_reserve(const std::string& data_dir);

// The bytes free to this user on the disk holding path; nullopt when the
// system does not say.
std::optional<int64_t> free_bytes(const std::string& path);

}  // namespace lw
