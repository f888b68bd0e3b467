// The names of a lock's objects, and the flat entry's operations on handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "filelock/file_lock.h"
#include "filelock/shared_file_lock.h"
#include "lock_objects.h"
#include "platform/names.h"

namespace {

using filelock::object_base_name;

// A name stays as given, except each backslash becomes an underscore, unless the guard file of its
// slot 9 would pass NAME_MAX; then it becomes "filelock_" plus 32 hex digits, 41 characters.
TEST(LockNamesTest, BackslashesBecomeUnderscoresAndLongNamesADigest) {
  EXPECT_EQ(object_base_name("filemaster_DAT"), "filemaster_DAT");
  EXPECT_EQ(object_base_name("C:\\work\\DEMO.1\\"), "C:_work_DEMO.1_") << "the last one too";
  EXPECT_EQ(object_base_name("a\\b"), object_base_name("a_b")) << "one lock, as the objects are named alike";

  // "C:\" (3) plus 240 plus "\DATA.1" (7) makes 250 characters, too long for a file name, so the
  // digest is used.
  const std::string path = "C:\\" + std::string(240, 'x') + "\\DATA.1";
  const std::string digest = object_base_name(path);
  EXPECT_LT(digest.size(), 64u);
  EXPECT_EQ(digest, object_base_name(path)) << "every process forms the same name";
  EXPECT_NE(digest, object_base_name(path + "2"));
  // The digest is taken after the backslashes are replaced, so the underscore form meets the same
  // lock.
  EXPECT_EQ(object_base_name("C:_" + std::string(240, 'x') + "_DATA.1"), digest)
      << "after the backslashes are replaced";
  // A name of the most characters a caller's buffers allow (249) still opens.
  filelock::FileLock lock(std::string(249, '\\'), filelock::Side::write, 1000);
  EXPECT_TRUE(lock.held());
}

TEST(LockNamesTest, TheFinalCloseAfterAnUnlockDoesNothing) {
  // The fields start as non-null junk; OPEN clears them before use, so they are never read.
  SharedFileLockHandles handles{reinterpret_cast<void*>(1), reinterpret_cast<void*>(1)};
  struct Step {
    short operation;
    short result;
    bool open_after;
  };
  // One handle runs through all three rows in turn. In the last row, unknown operation 7 leaves it
  // open, CLOSE clears it, and a READ_LOCK on the closed handle fails.
  const Step sequences[][4] = {
      {{SHARED_FILE_LOCK_OPEN, 0, true}, {SHARED_FILE_LOCK_READ_LOCK, 0, true},
       {SHARED_FILE_LOCK_READ_UNLOCK, 0, false}, {SHARED_FILE_LOCK_CLOSE, 0, false}},
      {{SHARED_FILE_LOCK_OPEN, 0, true}, {SHARED_FILE_LOCK_WRITE_LOCK, 0, true},
       {SHARED_FILE_LOCK_WRITE_UNLOCK, 0, false}, {SHARED_FILE_LOCK_CLOSE, 0, false}},
      {{SHARED_FILE_LOCK_OPEN, 0, true}, {7, 0, true}, {SHARED_FILE_LOCK_CLOSE, 0, false},
       {SHARED_FILE_LOCK_READ_LOCK, SHARED_FILE_LOCK_FAILED, false}},
  };
  for (const auto& sequence : sequences) {
    for (const Step& step : sequence) {
      EXPECT_EQ(SharedFileLock(step.operation, "W_WINEXEC_DAT", &handles), step.result)
          << "operation " << step.operation;
      EXPECT_EQ(handles.event != nullptr, step.open_after) << "operation " << step.operation;
      EXPECT_EQ(handles.semaphore != nullptr, step.open_after) << "operation " << step.operation;
    }
  }
  // A null name fails, and the fields stay cleared because open_lock clears them first.
  EXPECT_EQ(SharedFileLock(SHARED_FILE_LOCK_OPEN, nullptr, &handles), SHARED_FILE_LOCK_FAILED);
  EXPECT_EQ(handles.event, nullptr);
  // A null handle fails before the operation is looked at.
  EXPECT_EQ(SharedFileLock(SHARED_FILE_LOCK_READ_LOCK, "x", nullptr), SHARED_FILE_LOCK_FAILED);
}

TEST(LockNamesTest, ObjectsLastOnlyWhileSomeoneHasThemOpen) {
  const auto dir = platform::namespace_dir();
  ASSERT_TRUE(dir);
  // The gate file is looked for under the base "appstarter_DAT", which the test expects
  // kFileProcessesLock to produce.
  const auto gate_file = *dir / platform::object_file_name("mtx", filelock::gate_name("appstarter_DAT"));
  {
    filelock::FileLock reader(filelock::kFileProcessesLock, filelock::Side::read, 1000);
    ASSERT_TRUE(reader.held());
    EXPECT_TRUE(std::filesystem::exists(gate_file));
  }
  // The guard's end of scope releases and drops its objects; with no other user the test expects
  // the file gone.
  EXPECT_FALSE(std::filesystem::exists(gate_file)) << "the last user closed it";
  // Made anew: ten readers and a writer after them, as on the first day.
  std::vector<filelock::FileLock> readers;
  // Ten readers fill every slot. Once they are cleared, a writer must get the gate and all ten
  // slots of the remade objects within 1000 ms.
  for (int i = 0; i < filelock::kMaxReaders; ++i) {
    readers.emplace_back(filelock::kFileProcessesLock, filelock::Side::read, 1000);
  }
  readers.clear();
  EXPECT_TRUE(filelock::FileLock(filelock::kFileProcessesLock, filelock::Side::write, 1000).held());
}

}  // namespace
