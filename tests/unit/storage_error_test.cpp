#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "host/paths.hpp"
#include "host/platform.hpp"
#include "store/storage_error.hpp"
#include "tests/support/temp_db.hpp"

using namespace lw;

namespace {
// A user-facing sentence: Korean, with no English words of a library in it
// (file names and LW_DATA aside).
void expect_korean(const std::string& text) {
  EXPECT_FALSE(text.empty());
  std::string rest = std::regex_replace(text, std::regex("ladlewheel\\.db|LW_DATA"), "");
  EXPECT_FALSE(std::regex_search(rest, std::regex("[A-Za-z]{2,}"))) << text;
}
}  // namespace

// Every failure of the file or the disk gets the sentence of its kind,
// extended codes included; other engine errors are left to the caller.
TEST(StorageError, EngineCodesToSentences) {
  struct Case {
    int code;
    const char* says;  // a part of the sentence
  } cases[] = {
      {SQLITE_READONLY, "쓸 수 없어"},
      {SQLITE_READONLY_DBMOVED, "쓸 수 없어"},
      {SQLITE_PERM, "쓸 수 없어"},
      {SQLITE_FULL, "공간이 부족"},
      {SQLITE_BUSY, "다른 프로그램이"},
      {SQLITE_LOCKED, "다른 프로그램이"},
      {SQLITE_CORRUPT, "손상"},
      {SQLITE_NOTADB, "손상"},
      {SQLITE_CANTOPEN, "열 수 없습니다"},
      {SQLITE_IOERR_WRITE, "읽거나 쓰지 못했습니다"},
  };
  for (const Case& c : cases) {
    std::string got = storage_problem(SQLite::Exception("english text", c.code));
    EXPECT_NE(got.find(c.says), std::string::npos) << c.code << ": " << got;
    expect_korean(got);
  }
  for (int other : {SQLITE_CONSTRAINT, SQLITE_ERROR, SQLITE_MISMATCH, -1})
    EXPECT_EQ(storage_problem(SQLite::Exception("english text", other)), "") << other;
  EXPECT_EQ(storage_problem(std::runtime_error("x")), "");
  EXPECT_EQ(storage_problem_or_what(std::runtime_error("그대로")), "그대로");
}

// The engine's own failures, not made-up codes: a file that is no database,
// and a write through a connection that may only read.
TEST(StorageError, RealEngineFailures) {
  test::TempDir dir;
  std::string junk = dir.file("junk.db");
  { std::ofstream(utf8_path(junk), std::ios::binary) << std::string(4096, 'x'); }
  try {
    SQLite::Database db(junk);
    db.exec("SELECT count(*) FROM sqlite_master");
    ADD_FAILURE() << "a damaged file was taken for a database";
  } catch (const std::exception& e) {
    EXPECT_NE(storage_problem(e).find("손상"), std::string::npos) << e.what();
  }

  std::string good = dir.file("good.db");
  SQLite::Database(good, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec("CREATE TABLE t (x)");
  SQLite::Database ro(good, SQLite::OPEN_READONLY);
  try {
    ro.exec("INSERT INTO t VALUES (1)");
    ADD_FAILURE() << "a read-only connection wrote";
  } catch (const std::exception& e) {
    EXPECT_NE(storage_problem(e).find("쓸 수 없어"), std::string::npos) << e.what();
  }
}

TEST(StorageError, SystemErrorsToSentences) {
  using std::errc;
  auto fs_error = [](errc c) { return std::filesystem::filesystem_error("english", std::make_error_code(c)); };
  EXPECT_NE(storage_problem(fs_error(errc::no_space_on_device)).find("공간이 부족"), std::string::npos);
  EXPECT_NE(storage_problem(fs_error(errc::read_only_file_system)).find("쓸 수 없어"), std::string::npos);
  EXPECT_NE(storage_problem(fs_error(errc::permission_denied)).find("쓸 수 없어"), std::string::npos);
  EXPECT_EQ(storage_problem(fs_error(errc::invalid_argument)), "");
}

// Why a folder could not be made, for each reason the system gives, and for
// one it does not name.
TEST(StorageError, FolderReasons) {
  using std::errc;
  struct Case {
    std::error_code ec;
    const char* says;
  } cases[] = {
      {std::make_error_code(errc::permission_denied), "권한이 없습니다"},
      {std::make_error_code(errc::read_only_file_system), "읽기 전용"},
      {std::make_error_code(errc::no_space_on_device), "공간이 부족"},
      {std::make_error_code(errc::not_a_directory), "같은 이름의 파일"},
      {std::make_error_code(errc::file_exists), "같은 이름의 파일"},
      {std::make_error_code(errc::filename_too_long), "너무 깁니다"},
      {std::error_code(9999, std::generic_category()), "9999"},
  };
  for (const Case& c : cases) {
    std::string got = folder_problem(c.ec);
    EXPECT_NE(got.find(c.says), std::string::npos) << c.ec.message() << ": " << got;
    expect_korean(got);
  }
}
