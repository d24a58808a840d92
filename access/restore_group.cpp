/*
 * Brings one group back from a backup copy into the running database, for administrators only. The
 * request body names the copy and the group; once the right and the file name are checked,
 * bring_group_back does the work on the request's own connection, and its outcome becomes either
 * the reply or a 400 refusal.
 */
#include "access/restore_group.hpp"

#include <filesystem>

#include "access/admin.hpp"
#include "base/fs_path.hpp"
#include "base/ints.hpp"
#include "http/api_error.hpp"
#include "store/backup.hpp"
#include "store/group_comeback.hpp"

namespace lw {

Reply api_admin_restore_group(Ctx& c, Db& db) {
  if (!is_admin(c, db)) throw ApiError{403, "관리자만 되돌릴 수 있습니다"};
  const Json* given = c.body.get("name");
  const std::string name = given && given->is_string() ? given->as_string() : std::string();
  const int64_t group_id = read_int_member(c.body, "group_id", 0);
  // Only a copy's own name: no path reaches outside the folder.
  const std::string path = backups_dir(c.server.data_dir) + "/" + name;
  std::error_code ec;
  // The name is tested first, so a refused one never reaches the file system. A missing or
  // non-text name became "", whose path is the folder itself and no regular file. With ec, a
  // failed lookup reads as false instead of throwing.
  if (!parse_copy_name(name) || !std::filesystem::is_regular_file(utf8_path(path), ec))
    throw ApiError{400, "그런 백업이 없습니다"};

  ComebackResult r;
  try {
    r = bring_group_back(db, path, group_id);
  } catch (const SQLite::Exception&) {
    throw ApiError{400, "백업 파일을 읽지 못했습니다. 다른 백업을 고르세요"};
  }
  // Every refusal is thrown, so the rows already written are rolled back.
  switch (r.outcome) {
    case Comeback::Restored: break;
    case Comeback::StillThere: throw ApiError{400, "그 그룹은 지금도 있습니다. 지워진 그룹만 되살릴 수 있습니다"};
    case Comeback::NotInCopy: throw ApiError{400, "이 백업에는 그 그룹이 없습니다"};
    case Comeback::CodeTaken:
      throw ApiError{400, "‘" + r.name + "’ 그룹을 되살리지 못했습니다: 그 공유코드를 지금은 다른 그룹이 씁니다"};
    case Comeback::Clash:
      throw ApiError{400, "‘" + r.name + "’ 그룹을 되살리지 못했습니다: 그 뒤에 생긴 기록과 번호가 겹칩니다"};
  }
  return ok_reply({{"group_id", group_id}, {"name", r.name}});
}

}  // namespace lw
