// New files that get their name only when complete, never over another.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "testsupport/environment.h"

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

}  // namespace
