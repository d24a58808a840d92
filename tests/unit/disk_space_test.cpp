#include <gtest/gtest.h>

#include "store/disk_space.hpp"
#include "tests/support/temp_db.hpp"

using namespace lw;

// Too little room is a few times the database, never less than the floor.
TEST(DiskSpace, BoundAndSizes) {
  EXPECT_EQ(low_disk_bound(0), LOW_DISK_FLOOR);
  EXPECT_EQ(low_disk_bound(1024), LOW_DISK_FLOOR);
  EXPECT_EQ(low_disk_bound(100u * 1024 * 1024), LOW_DISK_FACTOR * 100u * 1024 * 1024);
  struct Case {
    uintmax_t bytes;
    const char* text;
  } cases[] = {{0, "0KB"},
               {1, "1KB"},
               {1024, "1KB"},
               {1025, "2KB"},
               {1024 * 1024, "1.0MB"},
               {12u * 1024 * 1024 + 300 * 1024, "12.3MB"},
               {1536ull * 1024 * 1024, "1.5GB"}};
  for (const Case& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

// A folder on a disk with room gets no warning; one that cannot be looked
// at gets none either (no warning on a guess).
TEST(DiskSpace, NoWarningWithRoomOrWithoutAnswer) {
  test::TempDir d;
  EXPECT_EQ(low_disk_warning(d.path(), d.file("ladlewheel.db")), "");
  EXPECT_EQ(low_disk_warning(d.file("missing/folder"), d.file("missing/folder/ladlewheel.db")), "");
}
