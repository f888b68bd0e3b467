#include "platform/file_stamp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>

#include "testsupport/environment.h"

namespace {

TEST(FileStamp, SizeLocalModificationTimeAndWhetherTheOwnerMayWrite) {
  // A fixed zone, so that the local time of a fixed instant is known.
  ::setenv("TZ", "JST-9", 1);
  ::tzset();
  const auto dir = testsupport::make_temp_dir("stamp");
  const auto path = dir / "MAIN.PRG";
  testsupport::write_file(path, "12345");
  // 2026-12-13 03:04:05 UTC is 12:04:05 in that zone.
  const utimbuf times{1797131045, 1797131045};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);

  auto stamp = platform::file_stamp(path);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size, 5);
  EXPECT_EQ(stamp->modified.year, 2026);
  EXPECT_EQ(stamp->modified.month, 12);
  EXPECT_EQ(stamp->modified.day, 13);
  EXPECT_EQ(stamp->modified.hour, 12);
  EXPECT_EQ(stamp->modified.minute, 4);
  EXPECT_EQ(stamp->modified.second, 5);
  EXPECT_TRUE(stamp->owner_may_write);

  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  stamp = platform::file_stamp(path);
  ASSERT_TRUE(stamp);
  EXPECT_FALSE(stamp->owner_may_write);

  EXPECT_FALSE(platform::file_stamp(dir / "ABSENT.PRG"));
  EXPECT_FALSE(platform::file_stamp(dir)) << "a folder is no file";
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
