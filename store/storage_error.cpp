/*
 * Turns a caught exception or error code into the Korean sentence to show for it. Database errors
 * are sorted by SQLite code and system errors by portable error condition, both ending in the same
 * fixed sentences. An empty string from the two mappings, or from storage_problem above them,
 * means the failure is of another kind; the other message functions try it and then fall back on
 * their own wording. The folder messages do their own sorting, since there the advice differs.
 */
#include "store/storage_error.hpp"

#include <SQLiteCpp/Exception.h>
#include <algorithm>
#include <sqlite3.h>

#include "base/fs_path.hpp"
#include "base/text.hpp"

namespace lw {
namespace {

// Stands in for "written in Korean" when a text's origin is unknown. The cast matters where char
// is signed: UTF-8 bytes above 0x7f would be negative there and never reach 0x80.
bool has_non_ascii(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
}

const char* const READ_ONLY =
    "데이터 폴더에 쓸 수 없어 저장하지 못했습니다. 데이터 폴더와 ladlewheel.db 파일이 읽기 전용이 "
    "아닌지, 이 사용자에게 쓰기 권한이 있는지 확인하세요.";
const char* const DISK_FULL =
    "디스크 공간이 부족해 저장하지 못했습니다. 데이터 폴더가 있는 디스크에 공간을 확보한 다음 다시 "
    "시도하세요.";
const char* const BUSY =
    "다른 프로그램이 데이터베이스 파일을 쓰고 있어 처리하지 못했습니다. 잠시 후 다시 시도하고, "
    "계속되면 ladlewheel.db를 열어 둔 다른 프로그램을 닫으세요.";
const char* const DAMAGED =
    "데이터베이스 파일(ladlewheel.db)이 손상되었습니다. 프로그램을 닫고 백업해 둔 파일로 바꾼 다음 "
    "다시 시작하세요.";
const char* const CANNOT_OPEN =
    "데이터베이스 파일(ladlewheel.db)을 열 수 없습니다. 데이터 폴더가 있는지, 이 사용자에게 읽고 쓸 "
    "권한이 있는지 확인하세요.";
// Reached only through FileInUse; neither mapping below returns it for a code.
const char* const IN_USE =
    "다른 프로그램이 데이터베이스 파일(ladlewheel.db)을 혼자 쓰도록 열어 두어 열 수 없습니다. 그 "
    "프로그램(백업·동기화 프로그램이나 데이터베이스 편집기 등)을 닫은 다음 다시 시도하세요.";
const char* const IO_FAILED =
    "디스크에서 데이터베이스 파일을 읽거나 쓰지 못했습니다. 디스크와 데이터 폴더의 상태를 확인한 다음 "
    "다시 시도하세요.";

std::string sqlite_problem(int code) {
  // For example SQLITE_IOERR_READ is 266 (10 + 256), and 266 & 0xff gives 10, SQLITE_IOERR.
  switch (code & 0xff) {  // the primary code of an extended one
    case SQLITE_READONLY:
    case SQLITE_PERM: return READ_ONLY;
    case SQLITE_FULL: return DISK_FULL;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL: return BUSY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return DAMAGED;
    case SQLITE_CANTOPEN: return CANNOT_OPEN;
    case SQLITE_IOERR: return IO_FAILED;
    default: return {};
  }
}

std::string system_problem(const std::error_code& ec) {
  // Maps the platform's own error number to a portable condition, so the same std::errc
  // comparisons serve Windows and POSIX.
  const std::error_condition c = ec.default_error_condition();
  if (c == std::errc::read_only_file_system || c == std::errc::permission_denied ||
      c == std::errc::operation_not_permitted)
    return READ_ONLY;
  if (c == std::errc::no_space_on_device) return DISK_FULL;
  if (c == std::errc::device_or_resource_busy || c == std::errc::resource_unavailable_try_again) return BUSY;
  if (c == std::errc::io_error) return IO_FAILED;
  return {};
}

}  // namespace

FileInUse::FileInUse() : std::runtime_error(IN_USE) {}

std::string storage_problem(const std::exception& e) {
  // FileInUse is a plain runtime_error, so both casts below would miss it and the result would be
  // empty.
  if (dynamic_cast<const FileInUse*>(&e)) return IN_USE;
  // SQLiteCpp's exception carries the engine's code; without one (a misuse
  // of the wrapper) it says -1 and is left alone.
  if (const auto* db = dynamic_cast<const SQLite::Exception*>(&e)) {
    // The extended code is negative when the exception was built from a bare result code, as
    // replace_database does; the plain code then decides.
    const int code = db->getExtendedErrorCode() >= 0 ? db->getExtendedErrorCode() : db->getErrorCode();
    return code > 0 ? sqlite_problem(code) : std::string();
  }
  if (const auto* sys = dynamic_cast<const std::system_error*>(&e)) return system_problem(sys->code());
  return {};
}

// replace_database asks this to choose between going on without a copy and giving up.
bool is_disk_full(const std::exception& e) {
  if (const auto* db = dynamic_cast<const SQLite::Exception*>(&e)) {
    const int code = db->getExtendedErrorCode() >= 0 ? db->getExtendedErrorCode() : db->getErrorCode();
    return code > 0 && (code & 0xff) == SQLITE_FULL;
  }
  if (const auto* sys = dynamic_cast<const std::system_error*>(&e))
    return sys->code().default_error_condition() == std::errc::no_space_on_device;
  return false;
}

std::string storage_problem_or_what(const std::exception& e) {
  std::string problem = storage_problem(e);
  return problem.empty() ? std::string(e.what()) : problem;
}

std::string copy_problem(const std::exception& e, const std::string& dir) {
  const std::string where = shown_path(dir);
  // Code 0 and an empty condition match no test below, so whichever kind e is not drops out by
  // itself.
  int code = 0;
  if (const auto* db = dynamic_cast<const SQLite::Exception*>(&e))
    code = (db->getExtendedErrorCode() >= 0 ? db->getExtendedErrorCode() : db->getErrorCode()) & 0xff;
  std::error_condition c;
  if (const auto* sys = dynamic_cast<const std::system_error*>(&e)) c = sys->code().default_error_condition();
  // The copy's own file is the one that could not be made: the folder's fault.
  if (code == SQLITE_CANTOPEN || code == SQLITE_READONLY || code == SQLITE_PERM || c == std::errc::permission_denied ||
      c == std::errc::read_only_file_system || c == std::errc::operation_not_permitted)
    return "백업 폴더에 쓸 수 없어 백업을 만들지 못했습니다: " + where +
           ". 이 폴더가 읽기 전용이 아닌지, 이 사용자에게 쓰기 권한이 있는지 확인하세요.";
  if (c == std::errc::not_a_directory || c == std::errc::file_exists)
    return "같은 이름의 파일이 있어 백업 폴더를 만들지 못했습니다: " + where + ". 그 파일을 옮기거나 지우세요.";
  if (code == SQLITE_FULL || c == std::errc::no_space_on_device)
    return "디스크 공간이 부족해 백업을 만들지 못했습니다: " + where +
           ". 데이터 폴더가 있는 디스크에 공간을 확보하세요.";
  // Comes after the tests above because its sentences speak of the data folder or database file,
  // not of the backup folder.
  std::string problem = storage_problem(e);
  if (!problem.empty()) return problem;
  // The program's own reasons (no room to spare for a copy, ...) are Korean
  // already; a system error's text ends in the system's own words.
  const std::string own = e.what();
  // A system error is shut out by type, since its localized text may also be non-ASCII and would
  // pass for Korean.
  if (!dynamic_cast<const std::system_error*>(&e) && valid_utf8(own) && has_non_ascii(own)) return own;
  return "백업을 만들지 못했습니다: " + where + ". 디스크와 백업 폴더의 상태를 확인하세요.";
}

std::string console_problem(const std::exception& e) {
  std::string problem = storage_problem(e);
  // Text that is not valid UTF-8 is replaced whole by a fixed phrase before it is joined to UTF-8
  // sentences.
  std::string own = valid_utf8(e.what()) ? std::string(e.what()) : std::string("시스템 오류");
  if (problem.empty()) {
    // The program's own texts are Korean; a library's English one is marked as such.
    return has_non_ascii(own) ? own : "예상하지 못한 오류 (" + own + ")";
  }
  // Its what() is this very sentence, which would otherwise be printed twice.
  if (dynamic_cast<const FileInUse*>(&e)) return problem;
  return problem + " (" + own + ")";
}

std::string folder_problem(const std::error_code& ec) {
  const std::error_condition c = ec.default_error_condition();
  if (c == std::errc::permission_denied || c == std::errc::operation_not_permitted)
    return "이 위치에 폴더를 만들 권한이 없습니다. 쓸 수 있는 폴더를 환경 변수 LW_DATA로 지정하세요.";
  if (c == std::errc::read_only_file_system)
    return "읽기 전용 디스크입니다. 쓸 수 있는 폴더를 환경 변수 LW_DATA로 지정하세요.";
  if (c == std::errc::no_space_on_device) return "디스크 공간이 부족합니다. 공간을 확보한 다음 다시 시작하세요.";
  if (c == std::errc::file_exists || c == std::errc::not_a_directory)
    return "같은 이름의 파일이 있어 폴더를 만들 수 없습니다. 그 파일을 옮기거나 다른 폴더를 환경 변수 "
           "LW_DATA로 지정하세요.";
  if (c == std::errc::filename_too_long) return "경로가 너무 깁니다. 더 짧은 폴더를 환경 변수 LW_DATA로 지정하세요.";
  if (c == std::errc::no_such_file_or_directory || c == std::errc::no_such_device)
    return "경로의 드라이브나 상위 폴더가 없습니다. 있는 폴더를 환경 변수 LW_DATA로 지정하세요.";
  // Unlike system_problem, this never returns empty: an unlisted error shows the system's raw
  // number, not the mapped condition's.
  return "시스템 오류 " + std::to_string(ec.value()) + "번입니다. 폴더 경로와 권한을 확인하세요.";
}

}  // namespace lw
