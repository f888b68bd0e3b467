/*
 * Checks that file_stamp reports a regular file's size, its modification time as local calendar
 * fields and whether the owner's write bit is set, and that file_identity tells files apart by
 * size, modification seconds and nanoseconds, and inode. Both give an empty result for a missing
 * path and for a folder. The stamp test sets TZ and calls tzset before reading, then unsets it at
 * the end, because the time zone is process-wide state that every later local-time conversion in
 * the run would see.
 */
#include "platform/file_stamp.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "testsupport/environment.h"

namespace {

TEST(FileStamp, SizeLocalModificationTimeAndWhetherTheOwnerMayWrite) {
  // A fixed zone, so that the local time of a fixed instant is known.
  ::setenv("TZ", "JST-9", 1);
  ::tzset();
  // Each test gets its own fresh folder, so names like MAIN.PRG cannot clash between tests.
  const auto dir = testsupport::make_temp_dir("stamp");
  const auto path = dir / "MAIN.PRG";
  testsupport::write_file(path, "12345");
  // 2026-12-13 03:04:05 UTC is 12:04:05 in that zone.
  const utimbuf times{1797131045, 1797131045};
  // utime sets the access and modification times together, in whole seconds.
  ASSERT_EQ(::utime(path.c_str(), &times), 0);

  auto stamp = platform::file_stamp(path);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size, 5);
  EXPECT_EQ(stamp->modified.year, 2026);
  EXPECT_EQ(stamp->modified.month, 12);
  EXPECT_EQ(stamp->modified.day, 13);
  // The hour is 12 because the zone name JST-9 puts local time nine hours ahead of UTC, so 03 UTC
  // plus 9 gives 12, while the minute and second carry over unchanged.
  EXPECT_EQ(stamp->modified.hour, 12);
  EXPECT_EQ(stamp->modified.minute, 4);
  EXPECT_EQ(stamp->modified.second, 5);
  EXPECT_TRUE(stamp->owner_may_write);

  // With mode 0444 no write bit is left, so the flag must turn false; the stamp is fetched again
  // because the earlier result is a value that does not follow the file.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  stamp = platform::file_stamp(path);
  ASSERT_TRUE(stamp);
  EXPECT_FALSE(stamp->owner_may_write);

  EXPECT_FALSE(platform::file_stamp(dir / "ABSENT.PRG"));
  EXPECT_FALSE(platform::file_stamp(dir)) << "a folder is no file";
  ::unsetenv("TZ");
  ::tzset();
}

TEST(FileIdentity, DiffersForARewriteWithinOneSecondAndForAReplacement) {
  const auto dir = testsupport::make_temp_dir("identity");
  const auto path = dir / "W_FlTrig.plc";
  testsupport::write_file(path, "12345");
  // utimensat takes the access time first and the modification time second; both are set to the
  // same second with 100 nanoseconds.
  const timespec first[2] = {{1797131045, 100}, {1797131045, 100}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), first, 0), 0);
  const auto before = platform::file_identity(path);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->size, 5);
  EXPECT_EQ(before->modified_seconds, 1797131045);
  EXPECT_EQ(before->modified_nanoseconds, 100);
  // Comparing the optionals compares the whole identity, so an unchanged file must read back
  // equal.
  EXPECT_EQ(platform::file_identity(path), before) << "nothing changed";

  // Same size, same second: only the nanoseconds tell.
  const timespec later[2] = {{1797131045, 900}, {1797131045, 900}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  EXPECT_NE(platform::file_identity(path), before);

  // Another file put in its place with the very same time and size.
  const auto other = dir / "other";
  testsupport::write_file(other, "54321");
  ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), first, 0), 0);
  // rename puts a different inode at the same path with the same size and times, so only the inode
  // can show the replacement.
  std::filesystem::rename(other, path);
  const auto replaced = platform::file_identity(path);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->modified_nanoseconds, 100);
  EXPECT_NE(replaced->inode, before->inode);
  EXPECT_NE(replaced, before);

  EXPECT_FALSE(platform::file_identity(dir / "ABSENT.PRG"));
  EXPECT_FALSE(platform::file_identity(dir)) << "a folder is no file";
}

}  // namespace
