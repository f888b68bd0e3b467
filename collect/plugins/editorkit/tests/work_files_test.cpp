// The settings files under their locks: a save replaces the file whole,
// whatever happens to the saving process.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor_test_support.h"
#include "editorkit/work_files.h"
#include "filelock/file_lock.h"
#include "settingsfiles/user_file_file.h"
#include "testsupport/child.h"
#include "testsupport/wait.h"

namespace {

using editor_test::bytes_of;

// The child saves in an endless loop under the lock, swapping between new and old contents, and
// signals at the start of each round; a failed replace ends it with 1.
TEST(WorkFilesTest, ASaveKilledMidCopyLeavesTheOldFileOrTheNewOneWhole) {
  const auto work = testsupport::make_temp_dir("work");
  const auto file = work / "W_USRFFL.PLC";
  const std::string old_file(settingsfiles::kUserFileSize, 'o');
  const std::string new_file(settingsfiles::kUserFileSize, 'n');
  testsupport::write_file(file, old_file);
  testsupport::Pipe saving;
  testsupport::Child saver([&] {
    for (int round = 0;; ++round) {
      // The signal comes before the replace, so a second signal received means the first replace
      // has returned.
      saving.send();
      if (!editorkit::replace_locked(file, round % 2 == 0 ? new_file : old_file,
                                     filelock::kUserFilesLock)) {
        return 1;
      }
    }
  });
  // The second round has begun: the first save is done and the second under way.
  ASSERT_TRUE(saving.receive(30000));
  ASSERT_TRUE(saving.receive(30000));
  // Killed while its new file is being written beside the old one.
  const std::string temporary = ".W_USRFFL.PLC.tmp" + std::to_string(saver.pid()) + ".";
  EXPECT_TRUE(testsupport::eventually([&] {
    for (const auto& entry : std::filesystem::directory_iterator(work)) {
      if (entry.path().filename().string().starts_with(temporary)) return true;
    }
    return false;
  }, 30000));
  saver.kill();
  // The child's death by signal is reported as 128 plus the signal number.
  EXPECT_EQ(saver.wait(), 128 + SIGKILL);
  const std::string left = bytes_of(file);
  // The file must be one of the two full-size contents, never a mix or a truncation.
  EXPECT_TRUE(left == old_file || left == new_file) << "a file of " << left.size() << " bytes";
  // Getting the write side within 30 s shows that the dead holder's share was let go.
  EXPECT_TRUE(filelock::FileLock(filelock::kUserFilesLock, filelock::Side::write, 30000).held())
      << "the killed saver let go of the lock";

  // The killed save's temporary (as large as the file) goes when an editor
  // next opens the file.
  const auto opened = editorkit::read_or_create_locked(file, filelock::kUserFilesLock, new_file);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened.bytes.size(), settingsfiles::kUserFileSize);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(work)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"W_USRFFL.PLC"});
}

TEST(WorkFilesTest, AnEditorEndedBySigtermLeavesNoWorkCopies) {
  const auto work = testsupport::make_temp_dir("work");
  testsupport::write_file(work / "W_WRDCAL.PLC", "settings");
  testsupport::Pipe ready;
  // The child makes both work copies, reports ready, then waits in pause() until a signal ends it.
  testsupport::Child editor([&]() -> int {
    editorkit::WorkCopies copies;
    if (!copies.make(work / "W_WRDCAL.$C$", "comments") || !copies.make(work / "W_WRDCAL.$P$", "settings")) {
      return 1;
    }
    ready.send();
    for (;;) ::pause();
  });
  ASSERT_TRUE(ready.receive(30000));
  ASSERT_TRUE(std::filesystem::exists(work / "W_WRDCAL.$P$"));
  ::kill(editor.pid(), SIGTERM);
  // The child ended by SIGTERM, yet both copies are gone and the settings file keeps its bytes.
  EXPECT_EQ(editor.wait(), 128 + SIGTERM);
  EXPECT_FALSE(std::filesystem::exists(work / "W_WRDCAL.$P$"));
  EXPECT_FALSE(std::filesystem::exists(work / "W_WRDCAL.$C$"));
  EXPECT_EQ(bytes_of(work / "W_WRDCAL.PLC"), "settings");
}

TEST(WorkFilesTest, ReadersAndCreatorsWaitForTheWriterAndFailInTime) {
  const auto work = testsupport::make_temp_dir("work");
  const auto file = work / "W_RELAY.PLC";
  // The outer result is the locked access and the inner one is the contents; for a missing file
  // only the inner one is empty.
  EXPECT_FALSE(editorkit::read_locked(file, filelock::kRelaysLock)->has_value())
      << "missing: nothing to read";
  ASSERT_TRUE(editorkit::create_locked(file, "first", filelock::kRelaysLock));
  ASSERT_TRUE(editorkit::create_locked(file, "second", filelock::kRelaysLock))
      << "exists: left as it is";
  EXPECT_EQ(**editorkit::read_locked(file, filelock::kRelaysLock), "first");

  testsupport::Pipe got, go;
  // The child holds the write side until told to go, and returns 0 only if it really held it.
  testsupport::Child writer([&] {
    filelock::FileLock lock(filelock::kRelaysLock, filelock::Side::write);
    got.send();
    go.receive(60000);
    return lock.held() ? 0 : 1;
  });
  ASSERT_TRUE(got.receive(30000));
  // With the writer inside, an access that cannot wait its 30 s fails.
  EXPECT_FALSE(filelock::FileLock(filelock::kRelaysLock, filelock::Side::read, 50).held());
  go.send();
  EXPECT_EQ(writer.wait(), 0);
  // Once the writer has ended, a replace gets the lock and overwrites the file whole.
  ASSERT_TRUE(editorkit::replace_locked(file, "third", filelock::kRelaysLock));
  EXPECT_EQ(bytes_of(file), "third");
}

}  // namespace
