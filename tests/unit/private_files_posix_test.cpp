// The data folder is its user's alone: what lies in it is tightened at
// start-up, and what is made later (the database, its journal, copies) is
// made private.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "host/platform.hpp"
#include "host/private_files.hpp"
#include "store/db.hpp"
#include "tests/support/env_var.hpp"
#include "tests/support/temp_dir.hpp"

namespace lw {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

class PrivateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    old_umask = ::umask(022);
    dir = test::make_temp_dir("lw-private-");
    outside = test::make_temp_dir("lw-outside-");
  }
  void TearDown() override {
    ::umask(old_umask);
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove_all(outside, ec);
  }
  mode_t old_umask = 0;
  std::string dir, outside;
};

TEST_F(PrivateFiles, WhatLiesInTheFolderIsTightenedAndLinksAreLeftAlone) {
  struct Entry {
    std::string path;
    bool folder;
    unsigned before, after;
  } entries[] = {
      {"", true, 0755, 0700},
      {"/ladlewheel.db", false, 0644, 0600},
      {"/launcher.lock", false, 0666, 0600},
      {"/backups", true, 0775, 0700},
      {"/backups/ladlewheel-2026-12-01-daily.db", false, 0644, 0600},
      {"/backups/deep", true, 0755, 0700},
      {"/backups/deep/.restore-1.part", false, 0604, 0600},
      {"/already", false, 0600, 0600},
      {"/read-only", false, 0444, 0600},
  };
  for (const Entry& e : entries) {
    if (e.folder)
      fs::create_directories(dir + e.path);
    else
      test::write_bytes(dir + e.path, "x");
  }
  for (const Entry& e : entries) ASSERT_EQ(::chmod((dir + e.path).c_str(), e.before), 0) << e.path;
  // A link to a file elsewhere, and to a folder elsewhere: neither the links
  // nor what they point at change.
  test::write_bytes(outside + "/theirs", "y");
  ASSERT_EQ(::chmod((outside + "/theirs").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(outside.c_str(), 0755), 0);
  fs::create_symlink(outside + "/theirs", dir + "/link");
  fs::create_directory_symlink(outside, dir + "/backups/folder-link");

  make_data_private(dir);

  for (const Entry& e : entries) EXPECT_EQ(mode_of(dir + e.path), e.after) << e.path;
  EXPECT_EQ(mode_of(outside + "/theirs"), 0644u);
  EXPECT_EQ(mode_of(outside), 0755u);
}

// SQLite makes a new file with the umask, and its journal with the mode of
// the database file, so both stay private; so does any other file made later.
TEST_F(PrivateFiles, TheDatabaseItsJournalAndLaterFilesArePrivate) {
  const std::string old_db = dir + "/ladlewheel.db";
  init_db(old_db);
  ASSERT_EQ(::chmod(old_db.c_str(), 0644), 0);  // as an earlier version left it
  make_data_private(dir);
  EXPECT_EQ(mode_of(old_db), 0600u);

  const std::string copy = dir + "/backups/new.db";
  fs::create_directories(dir + "/backups");
  init_db(copy);
  for (const std::string& db_path : {old_db, copy}) {
    Db db = open_db(db_path);
    db.exec("BEGIN IMMEDIATE");
    db.exec("INSERT INTO prefs (uid, view) VALUES ('00112233445566778899aabbccddeeff', 'slot')");
    ASSERT_TRUE(fs::exists(db_path + "-journal")) << db_path;
    EXPECT_EQ(mode_of(db_path + "-journal"), 0600u) << db_path;
    db.exec("ROLLBACK");
    EXPECT_EQ(mode_of(db_path), 0600u) << db_path;
  }
  EXPECT_EQ(mode_of(dir + "/backups"), 0700u);
  test::write_bytes(dir + "/upload.part", "z");
  EXPECT_EQ(mode_of(dir + "/upload.part"), 0600u);
}

// The browser the launcher opens makes the user's files as the user would,
// not with the data folder's umask.
TEST_F(PrivateFiles, TheBrowserOpenerGetsTheUsersUmask) {
  make_data_private(dir);
  const std::string bin = outside + "/bin", out = outside + "/opened";
  fs::create_directories(bin);
  test::write_bytes(bin + "/xdg-open", "#!/bin/sh\n{ umask; printf '%s\\n' \"$1\"; } >\"" + out + ".tmp\" && mv \"" +
                                           out + ".tmp\" \"" + out + "\"\n");
  ASSERT_EQ(::chmod((bin + "/xdg-open").c_str(), 0755), 0);
  test::EnvGuard path("PATH");
  test::set_env("PATH", bin + ":/usr/bin:/bin");
  open_url("http://localhost:8090/#/admin?a=1&b=2");
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  char want[16];
  std::snprintf(want, sizeof want, "%04o", user_umask());
  EXPECT_EQ(test::read_bytes(out), std::string(want) + "\nhttp://localhost:8090/#/admin?a=1&b=2\n");
  EXPECT_EQ(::umask(077), 077u);  // the process's own is unchanged
}

}  // namespace
}  // namespace lw
