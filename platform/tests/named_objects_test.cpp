// What all named objects share: names without regard to case, the per-user
// namespace, and a namespace prefix that keeps parallel runs apart.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/names.h"
#include "platform/shared_memory.h"
#include "platform/sync.h"
#include "testsupport/child.h"

using namespace platform;
using testsupport::Child;

namespace {

TEST(NamedObjectsTest, NamesIgnoreCase) {
  auto memory = SharedMemory::open_or_create("KELMqornetDatMap", 64);
  auto mutex = NamedMutex::open_or_create("KelmQorStart");
  auto event = NamedEvent::open_or_create("PlcLink5", true, false);
  auto semaphore = NamedSemaphore::open_or_create("Work File Semaphore", 1, 1);
  ASSERT_TRUE(memory && mutex && event && semaphore);
  std::strcpy(memory->as<char>(), "shared");

  Child child([] {
    auto memory = SharedMemory::open_existing("KELMQORNETDATMAP", 64);
    if (!memory || std::strcmp(memory->as<char>(), "shared") != 0) return 1;
    auto mutex = NamedMutex::open_or_create("kelmqorstart");
    if (!mutex || mutex->created_new()) return 2;
    auto event = NamedEvent::open_existing("PLCLINK5");
    if (!event) return 3;
    event->set();
    auto semaphore = NamedSemaphore::open_or_create("WORK FILE SEMAPHORE", 1, 1);
    if (!semaphore || semaphore->created_new()) return 4;
    return 0;
  });
  ASSERT_EQ(child.wait(), 0);
  EXPECT_TRUE(event->is_set());
}

TEST(NamedObjectsTest, ADifferentNamespacePrefixSeesNothingOfOurs) {
  auto memory = SharedMemory::open_or_create("Common", 64);
  auto mutex = NamedMutex::open_or_create("Common", true);
  ASSERT_TRUE(memory && mutex);
  std::strcpy(memory->as<char>(), "ours");

  Child child([] {
    setenv("PLCSUITE_NS", "other-run", 1);
    if (SharedMemory::open_existing("Common", 64)) return 1;
    auto memory = SharedMemory::open_or_create("Common", 64);
    if (!memory || !memory->created_new() || memory->as<char>()[0] != 0) return 2;
    // Our mutex is owned by the parent; theirs is free.
    auto mutex = NamedMutex::open_or_create("Common");
    if (!mutex || !mutex->created_new()) return 3;
    if (mutex->wait(0) != WaitResult::signalled || !mutex->release()) return 4;
    return 0;
  });
  ASSERT_EQ(child.wait(), 0);
  EXPECT_STREQ(memory->as<char>(), "ours");
  EXPECT_TRUE(mutex->release());
}

TEST(NamedObjectsTest, ObjectFilesAreClosedToOtherUsers) {
  auto memory = SharedMemory::open_or_create("Private", 64);
  ASSERT_TRUE(memory);
  auto dir = namespace_dir();
  ASSERT_TRUE(dir);
  struct stat st {};
  ASSERT_EQ(::stat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  ASSERT_EQ(::stat((*dir / object_file_name("shm", "Private")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(NamedObjectsTest, LastCloseRemovesTheFiles) {
  auto dir = namespace_dir();
  ASSERT_TRUE(dir);
  const std::string prefix = object_file_name("shm", "Tidy");
  auto count_files = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(*dir)) {
      if (e.path().filename().string().find(prefix) != std::string::npos) ++n;
    }
    return n;
  };
  {
    auto memory = SharedMemory::open_or_create("Tidy", 64);
    ASSERT_TRUE(memory);
    EXPECT_GT(count_files(), 0);
  }
  EXPECT_EQ(count_files(), 0);
}

}  // namespace

namespace {

// A crashed last holder never hands its state to the next run.
TEST(NamedObjectsTest, EveryKindStartsAfreshAfterItsLastHolderWasKilled) {
  testsupport::Pipe ready;
  Child child([&] {
    auto memory = SharedMemory::open_or_create("Run", 64);
    auto mutex = NamedMutex::open_or_create("Run", true);
    auto event = NamedEvent::open_or_create("Run", true, true);
    auto semaphore = NamedSemaphore::open_or_create("Run", 0, 5);
    if (!memory || !mutex || !event || !semaphore) return 1;
    memory->as<char>()[0] = 'x';
    ready.send();
    for (;;) pause();
  });
  ASSERT_TRUE(ready.receive(10000));
  child.kill();
  child.wait();

  auto memory = SharedMemory::open_or_create("Run", 64);
  auto mutex = NamedMutex::open_or_create("Run");
  auto event = NamedEvent::open_or_create("Run", true, false);
  auto semaphore = NamedSemaphore::open_or_create("Run", 2, 2);
  ASSERT_TRUE(memory && mutex && event && semaphore);
  EXPECT_TRUE(memory->created_new());
  EXPECT_EQ(memory->as<char>()[0], 0);
  EXPECT_TRUE(mutex->created_new());
  EXPECT_EQ(mutex->wait(0), WaitResult::signalled);  // free, not abandoned
  EXPECT_TRUE(mutex->release());
  EXPECT_TRUE(event->created_new());
  EXPECT_FALSE(event->is_set());
  EXPECT_TRUE(semaphore->created_new());
  EXPECT_FALSE(semaphore->release());  // full at 2 of 2
}

}  // namespace
