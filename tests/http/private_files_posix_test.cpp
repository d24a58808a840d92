// A running server keeps its data folder its user's alone: the folder, the
// database and the copies it makes as it goes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/test_server.hpp"

namespace lw::test {
namespace {

unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

TEST(PrivateFiles, TheServersFolderDatabaseAndCopiesAreItsUsersAlone) {
  TestServer srv;
  srv.mark_setup_done();
  Client admin(srv, "127.0.0.1");
  int64_t gid = make_group(admin);
  // A deletion copies the database into backups/ first.
  ASSERT_EQ(admin.post("/api/admin/delgroup", JsonObject{{"group_id", gid}}).status, 200);

  EXPECT_EQ(mode_of(srv.data_dir()), 0700u);
  EXPECT_EQ(mode_of(srv.db_path()), 0600u);
  int copies = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(srv.data_dir())) {
    if (e.is_directory()) {
      EXPECT_EQ(mode_of(e.path()), 0700u) << e.path();
    } else {
      EXPECT_EQ(mode_of(e.path()), 0600u) << e.path();
      copies += e.path().parent_path().filename() == "backups";
    }
  }
  EXPECT_GE(copies, 1);
}

}  // namespace
}  // namespace lw::test
