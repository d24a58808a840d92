#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "base/os.hpp"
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

// A failed copy tells the administrator what is wrong with the folder it
// was written to, in Korean, naming the folder as the system writes paths;
// the engine's text never reaches the page, only the console line.
TEST(StorageError, CopyFailuresNameTheFolder) {
  const std::string dir = "C:/Users/홍길동/AppData/Local/Ladlewheel/backups";
  auto db_error = [](const char* what, int code) { return std::make_exception_ptr(SQLite::Exception(what, code)); };
  auto sys_error = [](std::errc code) {
    return std::make_exception_ptr(std::system_error(std::make_error_code(code), "이름을 바꾸지 못했습니다"));
  };
  enum Names { FOLDER, NOT_FOLDER, OWN };  // OWN: the program's own Korean reason, kept as it is
  struct Case {
    const char* what;
    std::exception_ptr e;
    const char* says;
    Names names;
  } cases[] = {
      {"cannot open", db_error("unable to open database file", SQLITE_CANTOPEN), "백업 폴더에 쓸 수 없어", FOLDER},
      {"read only", db_error("attempt to write a readonly database", SQLITE_READONLY), "백업 폴더에 쓸 수 없어",
       FOLDER},
      {"full", db_error("database or disk is full", SQLITE_FULL), "디스크 공간이 부족해", FOLDER},
      {"system: denied", sys_error(std::errc::permission_denied), "백업 폴더에 쓸 수 없어", FOLDER},
      {"system: full", sys_error(std::errc::no_space_on_device), "디스크 공간이 부족해", FOLDER},
      {"system: a file in the way", sys_error(std::errc::not_a_directory), "같은 이름의 파일이 있어", FOLDER},
      {"system: nothing named", sys_error(std::errc::invalid_argument), "백업을 만들지 못했습니다", FOLDER},
      {"system: input/output", sys_error(std::errc::io_error), "읽거나 쓰지 못했습니다", NOT_FOLDER},
      {"damaged", db_error("database disk image is malformed", SQLITE_CORRUPT), "손상", NOT_FOLDER},
      {"other", std::make_exception_ptr(std::runtime_error("rename failed")), "백업을 만들지 못했습니다", FOLDER},
      {"the program's own reason", std::make_exception_ptr(std::runtime_error("여유가 없어 백업을 건너뛰었습니다")),
       "건너뛰었습니다", OWN},
  };
  for (const Case& c : cases) {
    try {
      std::rethrow_exception(c.e);
    } catch (const std::exception& e) {
      const std::string got = copy_problem(e, dir);
      EXPECT_NE(got.find(c.says), std::string::npos) << c.what << ": " << got;
      if (c.names != OWN) {
        EXPECT_EQ(got.find(e.what()), std::string::npos) << c.what << ": " << got;
      }
      expect_korean(std::regex_replace(got, std::regex("C:[^ ]*backups"), ""));
      if (c.names == FOLDER) {
        if (os::windows)
          EXPECT_NE(got.find("C:\\Users\\홍길동\\AppData\\Local\\Ladlewheel\\backups"), std::string::npos) << got;
        else
          EXPECT_NE(got.find(dir), std::string::npos) << got;
      }
    }
  }
}

// The console line: the Korean sentence, the engine's text in parentheses;
// a library's English text alone is marked as unforeseen, the program's own
// Korean texts stay as they are.
TEST(StorageError, ConsoleLines) {
  EXPECT_EQ(console_problem(SQLite::Exception("database or disk is full", SQLITE_FULL)),
            storage_problem(SQLite::Exception("x", SQLITE_FULL)) + " (database or disk is full)");
  EXPECT_EQ(console_problem(std::runtime_error("Resource temporarily unavailable")),
            "예상하지 못한 오류 (Resource temporarily unavailable)");
  EXPECT_EQ(console_problem(std::runtime_error("사용 가능한 포트가 없습니다")), "사용 가능한 포트가 없습니다");
  // Another program that keeps the file to itself is named as the cause.
  const std::string in_use = storage_problem(FileInUse());
  EXPECT_NE(in_use.find("다른 프로그램이"), std::string::npos);
  EXPECT_NE(in_use.find("혼자 쓰도록"), std::string::npos);
  EXPECT_EQ(console_problem(FileInUse()), in_use);
  expect_korean(in_use);
}
