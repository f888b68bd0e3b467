// New files that get their name only when complete, never over another.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "testsupport/environment.h"
#include "writer_pids.h"

namespace {

namespace fs = std::filesystem;
using platform::atomic_file::PendingFile;

std::size_t files_in(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(PendingFile, IsNamedOnlyWhenPublishedAndNeverOverAnotherFile) {
  const fs::path dir = testsupport::make_temp_dir("pending");
  testsupport::write_file(dir / "taken", "first");
  {
    auto file = PendingFile::create(dir, "mail");
    ASSERT_TRUE(file);
    const fs::path temporary = file->temporary_path();
    EXPECT_EQ(temporary.parent_path(), dir);
    EXPECT_EQ(temporary.extension(), ".tmp");
    EXPECT_EQ(fs::status(temporary).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(file->write("second "));
    ASSERT_TRUE(file->write("mail"));

    auto taken = file->publish("taken");
    ASSERT_TRUE(taken);
    EXPECT_FALSE(*taken);
    EXPECT_EQ(testsupport::read_file(dir / "taken"), "first");
    EXPECT_TRUE(fs::exists(temporary));

    auto published = file->publish("free");
    ASSERT_TRUE(published);
    EXPECT_TRUE(*published);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_FALSE(file->write("more"));
  }
  EXPECT_EQ(testsupport::read_file(dir / "free"), "second mail");
  EXPECT_EQ(files_in(dir), 2u);
}

TEST(PendingFile, UnpublishedFileIsRemovedAndNamesAreChecked) {
  const fs::path dir = testsupport::make_temp_dir("pending");
  {
    auto file = PendingFile::create(dir, "mail");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("half"));
    EXPECT_FALSE(file->publish("../escape"));
    EXPECT_FALSE(file->publish(""));
  }
  EXPECT_EQ(files_in(dir), 0u);
  EXPECT_FALSE(PendingFile::create(dir, "a/b"));
  EXPECT_FALSE(PendingFile::create(dir / "missing", "mail"));
}

// A writer killed before it published (a backup's archive, as large as
// the backup) leaves its file; the next file of that stem removes it, and
// never one of a writer at work or of another stem.
TEST(PendingFile, WhatWritersNoLongerRunningLeftGoesWithTheNextOfItsStem) {
  const platform_test::WriterPids pids;
  const std::string& dead = pids.dead;
  const std::string& live = pids.live;
  const std::string& own = pids.own;
  const platform_test::LeftFile cases[] = {
      {"PCBackup.tvk." + dead + ".0.tmp", false},
      {"PCBackup.tvk." + dead + ".12.tmp", false},
      {"PCBackup.tvk." + live + ".0.tmp", true},   // a writer at work
      {"PCBackup.tvk." + own + ".9.tmp", true},    // this process's own
      {"PCBackup.exe." + dead + ".0.tmp", true},   // another stem's
      {"PCBackup.tvk." + dead + ".0", true},       // not a name the writer gives
      {"PCBackup.tvk." + dead + ".tmp", true},
      {"PCBackup.tvk.x.0.tmp", true},
      {"PCBackup.tvk", true},
  };
  const fs::path dir = testsupport::make_temp_dir("pending");
  std::vector<std::string> expected = platform_test::write_left_files(dir, cases);
  auto file = PendingFile::create(dir, "PCBackup.tvk");
  ASSERT_TRUE(file);
  expected.push_back(file->temporary_path().filename().string());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(testsupport::names_in(dir), expected);
}

// A folder of pending files of many stems (a mail queue) is swept by the
// start of their stems.
TEST(PendingFile, WhatDeadWritersLeftUnderStemsOfAStartGoesOnRequest) {
  const platform_test::WriterPids pids;
  const platform_test::LeftFile cases[] = {
      {"Send20260102030405001." + pids.dead + ".0.tmp", false},
      {"Send20260102030405002." + pids.dead + ".7.tmp", false},
      {"Send." + pids.dead + ".0.tmp", false},                     // the start is the whole stem
      {"Send20260102030405003." + pids.live + ".0.tmp", true},   // a writer at work
      {"Send20260102030405004." + pids.own + ".0.tmp", true},    // this process's own
      {"Mail20260102030405005." + pids.dead + ".0.tmp", true},   // another start
      {"Send" + pids.dead + ".0.tmp", true},                      // no stem before the id
      {"Send20260102030405006." + pids.dead + ".0.msd", true},   // a queued mail
      {"Send20260102030405007.x" + pids.dead + ".0.tmp", true},
  };
  const fs::path dir = testsupport::make_temp_dir("queue");
  const std::vector<std::string> expected = platform_test::write_left_files(dir, cases);
  EXPECT_EQ(PendingFile::remove_left_by_dead_writers(dir, "Send"), 3);
  EXPECT_EQ(testsupport::names_in(dir), expected);
}

}  // namespace
