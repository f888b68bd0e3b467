/*
 * Tests named shared memory across processes through SharedMemory::open_or_create and
 * open_existing, whose results convert to bool and carry an error message on failure. Each test
 * opens a name and checks created_new, size and the bytes. Where a second holder in another
 * process is needed, a forked Child plays it, with Pipes ordering the steps. Together the tests
 * require that a mapping lives while any holder in any process keeps it open, starts zero-filled
 * when created, and vanishes once its last holder closes it or is killed.
 */
#include "platform/shared_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>

#include "testsupport/child.h"

using platform::SharedMemory;
using testsupport::Child;
using testsupport::Pipe;

namespace {

constexpr std::size_t kSize = 9952;

// True when every byte of the mapping is zero; each test that expects a newly created mapping
// checks it with this.
bool all_zero(const SharedMemory& memory) {
  auto bytes = memory.bytes();
  return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
}

void fill(SharedMemory& memory, char c) { std::memset(memory.data(), c, memory.size()); }

// The child is another process, so the string it reads at offset 0 and the reply it writes at
// offset 100 can only meet the parent's view through the shared mapping.
TEST(SharedMemoryTest, SecondProcessOpensWhatTheFirstCreated) {
  auto first = SharedMemory::open_or_create("TaskBlock1", kSize);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_TRUE(first->created_new());
  EXPECT_EQ(first->size(), kSize);
  EXPECT_TRUE(all_zero(*first));
  std::strcpy(first->as<char>(), "written by the creator");

  // The exit codes 1 to 3 tell which of the child's checks failed; 0 means all passed.
  Child child([] {
    auto memory = SharedMemory::open_or_create("TaskBlock1", kSize);
    if (!memory) return 1;
    if (memory->created_new()) return 2;
    if (std::string(memory->as<char>()) != "written by the creator") return 3;
    std::strcpy(memory->as<char>() + 100, "answer from the child");
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_STREQ(first->as<char>() + 100, "answer from the child");
}

TEST(SharedMemoryTest, LivesUntilTheLastHolderClosesIt) {
  Pipe child_holds;
  Pipe child_may_go;
  auto mine = SharedMemory::open_or_create("KeptAlive", 4096);
  ASSERT_TRUE(mine);
  fill(*mine, 'x');

  // The two Pipes order the steps: the parent closes its own holder only after the child holds the
  // name, and the child lets go only after the parent has reopened and closed it.
  Child child([&] {
    auto memory = SharedMemory::open_or_create("KeptAlive", 4096);
    if (!memory || memory->created_new()) return 1;
    child_holds.send();
    if (!child_may_go.receive(10000)) return 2;
    memory->close();
    return 0;
  });
  ASSERT_TRUE(child_holds.receive(10000));

  // We let go, the child still holds it: reopening finds the contents.
  mine->close();
  auto again = SharedMemory::open_or_create("KeptAlive", 4096);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->created_new());
  // Byte 4095 is the last of the 4096, still 'x' from fill, so the reopened mapping is the one the
  // child kept alive.
  EXPECT_EQ(again->as<char>()[4095], 'x');
  again->close();

  child_may_go.send();
  ASSERT_EQ(child.wait(), 0);

  // Every holder has closed it: the next open starts afresh, zero-filled.
  auto fresh = SharedMemory::open_or_create("KeptAlive", 4096);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->created_new());
  EXPECT_TRUE(all_zero(*fresh));
  EXPECT_FALSE(SharedMemory::open_existing("Gone", 16));
}

TEST(SharedMemoryTest, KilledOnlyHolderLeavesNothingBehind) {
  Pipe ready;
  Child child([&] {
    auto memory = SharedMemory::open_or_create("Crashed", 8192);
    if (!memory || !memory->created_new()) return 1;
    std::memset(memory->data(), 0x5A, memory->size());
    ready.send();
    // The child never closes the mapping itself: it blocks in pause until it is killed.
    for (;;) pause();
  });
  ASSERT_TRUE(ready.receive(10000));
  child.kill();
  // The test expects wait to report a death by signal as 128 plus the signal number.
  ASSERT_EQ(child.wait(), 128 + SIGKILL);

  // The killed child was the only holder, so nothing is left to open and the next open creates the
  // mapping anew.
  EXPECT_FALSE(SharedMemory::open_existing("Crashed", 8192));
  auto next = SharedMemory::open_or_create("Crashed", 8192);
  ASSERT_TRUE(next) << next.error().message;
  EXPECT_TRUE(next->created_new());
  EXPECT_TRUE(all_zero(*next));
}

TEST(SharedMemoryTest, TwoOpensInOneProcessAreTwoHolders) {
  auto a = SharedMemory::open_or_create("Twice", 64);
  auto b = SharedMemory::open_or_create("Twice", 64);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->created_new());
  EXPECT_FALSE(b->created_new());
  // Two opens in one process give two views of the same object at different addresses; the write
  // through a is read through b.
  EXPECT_NE(a->data(), b->data());
  a->as<char>()[0] = 'q';
  EXPECT_EQ(b->as<char>()[0], 'q');
  a->close();
  EXPECT_FALSE(a->valid());
  auto c = SharedMemory::open_existing("Twice", 64);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->as<char>()[0], 'q');

  // Moving a holder keeps it a holder.
  SharedMemory moved = std::move(*b);
  EXPECT_FALSE(b->valid());
  c->close();
  EXPECT_TRUE(SharedMemory::open_existing("Twice", 64));
}

TEST(SharedMemoryTest, SizesAndMissingObjects) {
  auto held = SharedMemory::open_or_create("Sized", 1000);
  ASSERT_TRUE(held);

  struct Case {
    const char* what;
    bool existing_only;
    const char* name;
    std::size_t size;
    bool ok;
  };
  // A request larger than the existing 1000 bytes fails whether or not it may create, a smaller or
  // equal one succeeds with size() reporting the size asked for, and size 0 fails.
  const Case cases[] = {
      {"larger than the existing mapping", false, "Sized", 1001, false},
      {"larger, opening only", true, "Sized", 4096, false},
      {"smaller view of the existing mapping", false, "Sized", 10, true},
      {"same size, opening only", true, "Sized", 1000, true},
      {"size 0", false, "ZeroSized", 0, false},
      {"nobody holds it", true, "NeverMade", 16, false},
      {"a name with odd characters", false, "Local\\a/b:c*?", 16, true},
  };
  for (const auto& c : cases) {
    auto r = c.existing_only ? SharedMemory::open_existing(c.name, c.size)
                             : SharedMemory::open_or_create(c.name, c.size);
    EXPECT_EQ(r.ok(), c.ok) << c.what;
    if (r) {
      EXPECT_EQ(r->size(), c.size) << c.what;
    } else {
      // Each failure must come with a non-empty message.
      EXPECT_FALSE(r.error().message.empty()) << c.what;
    }
  }
  // A failed open did not create anything.
  EXPECT_FALSE(SharedMemory::open_existing("ZeroSized", 16));
  EXPECT_FALSE(SharedMemory::open_existing("NeverMade", 16));
}

TEST(SharedMemoryTest, WithoutANameEachMappingIsPrivate) {
  // An empty name gives each call a mapping of its own: both report created_new, a write into a
  // does not show in b, and open_existing finds nothing.
  auto a = SharedMemory::open_or_create("", 128);
  auto b = SharedMemory::open_or_create("", 128);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->created_new());
  EXPECT_TRUE(b->created_new());
  a->as<char>()[0] = 'a';
  EXPECT_EQ(b->as<char>()[0], 0);
  EXPECT_FALSE(SharedMemory::open_existing("", 128));
}

}  // namespace
