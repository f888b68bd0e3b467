// What all named objects share: names that keep their bytes, the per-user
// namespace, a namespace prefix that keeps parallel runs apart, and files
// that do not outlive their holders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../src/stale_files.h"
#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "platform/names.h"
#include "platform/shared_memory.h"
#include "platform/sync.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

using namespace platform;
using testsupport::Child;

namespace {

// Names keep their bytes: a different case, or a two-byte character whose
// second byte is another ASCII letter, names another object of every kind.
TEST(NamedObjectsTest, NamesAreCaseSensitiveAndKeepTheirBytes) {
  struct Pair {
    const char* what;
    std::string name;
    std::string other;
  };
  const std::vector<Pair> pairs = {
      {"ASCII case", "KELMqornetDatMap", "KELMQORNETDATMAP"},
      {"blanks and case", "Work File", "WORK FILE"},
      {"second bytes 'A' and 'a'", "\x83\x41\x83\x41", "\x83\x61\x83\x61"},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.what);
    auto memory = SharedMemory::open_or_create(p.name, 64);
    auto mutex = NamedMutex::open_or_create(p.name);
    auto event = NamedEvent::open_or_create(p.name, true, false);
    auto semaphore = NamedSemaphore::open_or_create(p.name, 1, 1);
    ASSERT_TRUE(memory && mutex && event && semaphore);
    std::strcpy(memory->as<char>(), "shared");
    Child child([&p] {
      if (SharedMemory::open_existing(p.other, 64) || NamedMutex::open_existing(p.other) ||
          NamedEvent::open_existing(p.other) || NamedSemaphore::open_existing(p.other)) {
        return 1;
      }
      auto memory = SharedMemory::open_existing(p.name, 64);
      if (!memory || std::strcmp(memory->as<char>(), "shared") != 0) return 2;
      auto mutex = NamedMutex::open_or_create(p.name);
      if (!mutex || mutex->created_new()) return 3;
      auto event = NamedEvent::open_existing(p.name);
      if (!event || !event->set()) return 4;
      auto semaphore = NamedSemaphore::open_or_create(p.name, 1, 1);
      return semaphore && !semaphore->created_new() ? 0 : 5;
    });
    ASSERT_EQ(child.wait(), 0);
    EXPECT_TRUE(event->is_set());
  }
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

// Files of this test run with `name` in their name.
int files_named(const std::string& name) {
  auto dir = namespace_dir();
  if (!dir) return -1;
  const std::string ns = std::getenv("PLCSUITE_NS") != nullptr ? std::getenv("PLCSUITE_NS") : "";
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(*dir)) {
    const std::string file = e.path().filename().string();
    if (file.find("." + ns + "." + name) != std::string::npos) ++n;
  }
  return n;
}

// Closing never leaves a file behind, not even when the object's files
// were cleared away while it was open (as a test run's tidy-up does).
TEST(NamedObjectsTest, CloseLeavesNoFileEvenAfterItsFilesWereRemoved) {
  auto dir = namespace_dir();
  ASSERT_TRUE(dir);
  for (int round = 0; round < 3; ++round) {
    auto memory = SharedMemory::open_or_create("Cleared", 64);
    auto event = NamedEvent::open_or_create("Cleared", true, false);
    ASSERT_TRUE(memory && event);
    EXPECT_EQ(files_named("Cleared"), 4);
    for (const auto& e : std::filesystem::directory_iterator(*dir)) {
      if (e.path().filename().string().find(".Cleared") != std::string::npos) {
        std::filesystem::remove(e.path());
      }
    }
  }
  EXPECT_EQ(files_named("Cleared"), 0);
}

// What a killed process leaves (objects it alone held, its endpoint and its
// liveness token) is removed when the namespace is opened; what a live
// process holds is not touched.
TEST(NamedObjectsTest, OpeningTheNamespaceSweepsWhatKilledProcessesLeft) {
  // Every process sweeps the namespace folder when it first opens it, so in
  // the shared folder a test process starting beside this one could remove
  // the killed child's files before this test looks: use a folder of its own.
  const auto own_dir = testsupport::test_root() / "runtime";
  setenv("PLCSUITE_RUNTIME_DIR", own_dir.c_str(), 1);
  {
    auto dir = namespace_dir();
    ASSERT_TRUE(dir);
    if (*dir != own_dir) GTEST_SKIP() << "the namespace folder was chosen by an earlier test of this process";
  }
  testsupport::Pipe ready;
  Child killed([&] {
    auto memory = SharedMemory::open_or_create("Left", 64);
    auto mutex = NamedMutex::open_or_create("Left", true);
    auto token = LivenessToken::create();
    EventLoop loop;
    auto endpoint = Endpoint::publish("", "", loop, [](const IncomingMessage&) { return 0; });
    if (!memory || !mutex || !token || !endpoint) return 1;
    ready.send();
    for (;;) pause();
  });
  testsupport::Pipe live_ready;
  Child live([&] {
    auto memory = SharedMemory::open_or_create("Kept", 64);
    auto token = LivenessToken::create();
    if (!memory || !token) return 1;
    live_ready.send();
    for (;;) pause();
  });
  ASSERT_TRUE(ready.receive(10000));
  ASSERT_TRUE(live_ready.receive(10000));
  auto dir = namespace_dir();
  ASSERT_TRUE(dir);
  // Ids and sockets of this test's processes (the other tests have
  // namespace prefixes of their own).
  const std::string ns = std::getenv("PLCSUITE_NS");
  auto endpoint_files = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(*dir)) {
      const std::string file = e.path().filename().string();
      if (file.rfind("epid." + ns + ".", 0) == 0 || file.rfind("epsk." + ns + ".", 0) == 0) ++n;
    }
    return n;
  };
  EXPECT_EQ(endpoint_files(), 4);
  EXPECT_EQ(files_named("Left"), 4);
  killed.kill();
  killed.wait();
  EXPECT_EQ(files_named("Left"), 4);

  detail::sweep_stale_files(*dir);
  EXPECT_EQ(files_named("Left"), 0);
  EXPECT_EQ(files_named("Kept"), 2);
  // The killed process's token, endpoint id and socket went; the live one's
  // token stayed.
  EXPECT_EQ(endpoint_files(), 1);
  EXPECT_TRUE(SharedMemory::open_existing("Kept", 64));
  live.kill();
  live.wait();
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
