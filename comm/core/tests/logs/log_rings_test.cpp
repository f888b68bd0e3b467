/*
 * Checks the log rings, which keep text lines as fixed records in shared memory: one ring per task
 * number and one per manager. The writing side maps a ring with QorcommLogAreaAlloc, clears it,
 * switches it on with the set-flag call and appends lines. The monitor maps its own view with a
 * handle and reads through that view, using a count and write position taken from the shared
 * counters. The tests cover splitting long lines, wrapping past the capacity, the wrap flag,
 * clearing, freeing, number ranges and a child process that writes while the parent reads.
 */
#include "plclink/log_rings.h"
#include "plclink/blocks_api.h"

#include <gtest/gtest.h>
#include "platform/shared_memory.h"

#include <cstring>
#include <string>
#include <vector>

#include "testsupport/child.h"

namespace {

using plclink::kDeviceLogCapacity;
using plclink::kTaskLogCapacity;
using plclink::LogRecord;

// Returns the record's text when the call gives 0, and otherwise the return code in angle
// brackets, so one string comparison covers refusals such as "<4>". The 'x' fill makes stale
// buffer contents show up in the result.
std::string task_record(int task, int n) {
  char out[125];
  std::memset(out, 'x', sizeof out);
  const int rc = QorLogAreaGetData(task, n, out);
  return rc == 0 ? std::string(out) : "<" + std::to_string(rc) + ">";
}

std::string slot(const void* view, int position) {
  const auto* records = static_cast<const LogRecord*>(view);
  return std::string(records[position].text, strnlen(records[position].text, 125));
}

// A task ring that takes the line returns 1; the same call returns 0 once the ring is no longer
// recorded.
void append_task(int task, std::string line) {
  ASSERT_EQ(QorLogAreaSetData(task, line.data()), 1);
}

// The manager's side of a task ring: mapped, recorded, switched on and
// empty.
class TaskRingTest : public ::testing::Test {
 protected:
  static constexpr int kTask = 7;
  // Mapping, then clearing through the view, then switching on makes every test start with count
  // and write position 0 and with the wrap bit not set.
  void SetUp() override {
    void* view = QorcommLogAreaAlloc(kTask);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(QorLogAreaClr(kTask, view), 0);
    ASSERT_EQ(QorLogSetFlag(kTask), 0);
  }
  // Freeing the writer's mapping also zeroes the counters, as FreeingTheRecordedRingClearsItsState
  // shows.
  void TearDown() override { QorcommLogAreaFree(kTask); }
};

TEST_F(TaskRingTest, LongLinesTakeSeveralRecords) {
  // 300 characters split into records of at most 118: 118 + 118 + 64 gives three records, the last
  // of them without the CR.
  const std::string line = std::string(118, 'a') + std::string(118, 'b') + std::string(64, 'c');
  append_task(kTask, line + "\r");
  EXPECT_EQ(QorLogGetCounter(kTask), 3);
  EXPECT_EQ(QorLogGetWriteP(kTask), 3);
  EXPECT_EQ(task_record(kTask, 1), std::string(118, 'a'));
  EXPECT_EQ(task_record(kTask, 2), std::string(118, 'b'));
  EXPECT_EQ(task_record(kTask, 3), std::string(64, 'c'));  // without the CR
  // Record numbers run from 1 to the count. Asking for 4 or -1 returns that same number as the
  // code, while 0 returns 0 with empty text.
  EXPECT_EQ(task_record(kTask, 4), "<4>");
  EXPECT_EQ(task_record(kTask, 0), "");
  EXPECT_EQ(task_record(kTask, -1), "<-1>");

  append_task(kTask, "");
  EXPECT_EQ(QorLogGetCounter(kTask), 3);  // an empty line adds nothing
}

TEST_F(TaskRingTest, CallerTextLosesItsCarriageReturn) {
  // The call edits the caller's buffer, replacing the trailing CR, so the text it gets must be
  // writable.
  char text[] = "[S]:%01#RCSX0000\r";
  ASSERT_EQ(QorLogAreaSetData(kTask, text), 1);
  EXPECT_STREQ(text, "[S]:%01#RCSX0000");
}

TEST_F(TaskRingTest, WrapAfterCapacityIsReportedOnce) {
  std::uint32_t handle = 0;
  // The monitor's view is mapped before the writes so that it can show the raw slots below.
  void* view = QorLogAreaAlloc(kTask, &handle);  // the monitor's own view
  ASSERT_NE(view, nullptr);
  for (int i = 1; i <= kTaskLogCapacity; ++i) append_task(kTask, "line " + std::to_string(i));
  EXPECT_EQ(QorLogGetCounter(kTask), kTaskLogCapacity);
  // A full but unwrapped ring has its write position at N, not 0, and the flag shows only the on
  // bit 0x01.
  EXPECT_EQ(QorLogGetWriteP(kTask), kTaskLogCapacity);
  EXPECT_EQ(QorLogGetFg(kTask), 0x01);
  EXPECT_EQ(task_record(kTask, 1), "line 1");
  EXPECT_EQ(task_record(kTask, kTaskLogCapacity), "line 3000");

  append_task(kTask, "line 3001");
  EXPECT_EQ(QorLogGetCounter(kTask), kTaskLogCapacity);
  EXPECT_EQ(QorLogGetWriteP(kTask), 1);
  EXPECT_EQ(slot(view, 0), "line 1");  // written only before the wrap
  EXPECT_EQ(slot(view, kTaskLogCapacity), "line 3001");
  // The 0x80 bit is set by the wrap and cleared by the first read of the flag.
  EXPECT_EQ(QorLogGetFg(kTask), 0x81);
  EXPECT_EQ(QorLogGetFg(kTask), 0x01);
  // Oldest first: the ring now holds lines 2 to 3001.
  EXPECT_EQ(task_record(kTask, 1), "line 2");
  EXPECT_EQ(task_record(kTask, kTaskLogCapacity), "line 3001");

  append_task(kTask, "line 3002");
  EXPECT_EQ(slot(view, 1), "line 3002");
  EXPECT_EQ(QorLogGetWriteP(kTask), 2);
  EXPECT_EQ(task_record(kTask, 1), "line 3");
  EXPECT_EQ(task_record(kTask, kTaskLogCapacity), "line 3002");
  EXPECT_EQ(QorLogGetFg(kTask), 0x81);
  // Freeing through the handle returns 0 and zeroes the handle.
  EXPECT_EQ(QorLogAreaFree(0, &handle, view), 0);
  EXPECT_EQ(handle, 0u);
}

// The monitor's reading: the order of the records as the ring stood when
// it read the count and write position, whatever the writer did since.
TEST_F(TaskRingTest, ReaderGetsTheOrderOfItsOwnSnapshot) {
  std::uint32_t handle = 0;
  void* view = QorLogAreaAlloc(kTask, &handle);
  ASSERT_NE(view, nullptr);
  // Reads through the monitor's view with a count and write position passed in, rather than with
  // the ring's current values.
  auto view_record = [&](int count, int write_position, int n) {
    char out[125];
    std::memset(out, 'x', sizeof out);
    const int rc = QorLogAreaGetViewData(kTask, view, count, write_position, n, out);
    return rc == 0 ? std::string(out) : "<" + std::to_string(rc) + ">";
  };
  struct Row {
    int lines;  // written in all, "line 1" first
    int n;      // record asked for
    const char* text;
  };
  const Row rows[] = {
      {5, 1, "line 1"},
      {5, 5, "line 5"},
      {5, 6, "<6>"},
      {5, 0, ""},
      // Full, not wrapped yet: slots 0 .. N - 1 in order.
      {3000, 1, "line 1"},
      {3000, 3000, "line 3000"},
      // Wrapped to write position 10: the oldest record in slot 10, the
      // ring's last slot after slot 2999, then slots 1 to 9.
      {3010, 1, "line 11"},
      {3010, 2990, "line 3000"},
      {3010, 2991, "line 3001"},
      {3010, 2992, "line 3002"},
      {3010, 3000, "line 3010"},
  };
  // For a wrapped snapshot with write position p, record n is in slot p + n - 1 while that is at
  // most N, and otherwise in slot p + n - 1 - N. With p = 10: n = 1 is slot 10, n = 2991 is slot
  // 3000 and n = 2992 is slot 1.
  int written = 0;
  for (const Row& row : rows) {
    while (written < row.lines) append_task(kTask, "line " + std::to_string(++written));
    EXPECT_EQ(view_record(QorLogGetCounter(kTask), QorLogGetWriteP(kTask), row.n), row.text)
        << row.lines << " lines, record " << row.n;
    if (row.lines == 3000) {
      // A snapshot taken at 5 records still ends at its fifth record.
      EXPECT_EQ(view_record(5, 5, 5), "line 5");
      EXPECT_EQ(view_record(5, 5, 6), "<6>");
    }
  }
  EXPECT_EQ(QorLogGetWriteP(kTask), 10);
  const int count = QorLogGetCounter(kTask);
  const int position = QorLogGetWriteP(kTask);

  char out[125];
  char not_a_view[16] = {};
  // A buffer that is not a mapping, a view of another task's ring, and a device read given a task
  // view are all refused with the same code.
  EXPECT_EQ(QorLogAreaGetViewData(kTask, not_a_view, count, position, 1, out), -10028);
  EXPECT_EQ(QorLogAreaGetViewData(kTask + 1, view, count, position, 1, out), -10028);
  EXPECT_EQ(DevLogAreaGetViewData(69, view, count, position, 1, out), -10028);
  QorLogAreaFree(0, &handle, view);
}

TEST_F(TaskRingTest, FlagIsZeroWhileTheRingIsOff) {
  // Capacity + 1 lines make the ring wrap, so the 0x80 bit is pending when the ring is switched
  // off.
  for (int i = 0; i <= kTaskLogCapacity; ++i) append_task(kTask, "x");
  ASSERT_EQ(QorLogResetFlag(kTask), 0);
  EXPECT_EQ(QorLogGetFg(kTask), 0);
  ASSERT_EQ(QorLogSetFlag(kTask), 0);
  // Switching on again shows 0x01 without the bit that was pending before the reset.
  EXPECT_EQ(QorLogGetFg(kTask), 0x01);  // switching on starts afresh
}

// The ring's mapping holds every position the ring uses: N + 1 records.
TEST_F(TaskRingTest, MappingHoldsTheLastPosition) {
  // The name ends in the task number. A mapping of N + 1 records opens, which confirms that slot N
  // is inside it.
  auto other = platform::SharedMemory::open_existing("KELMQORLOGAREA7",
                                                     (kTaskLogCapacity + 1) * sizeof(LogRecord));
  ASSERT_TRUE(other.ok()) << other.error().message;
}

TEST_F(TaskRingTest, ClearThroughTheMonitorsView) {
  std::uint32_t handle = 0;
  void* view = QorLogAreaAlloc(kTask, &handle);
  ASSERT_NE(view, nullptr);
  for (int i = 0; i <= kTaskLogCapacity; ++i) append_task(kTask, "x");
  // Clearing through the monitor's view zeroes both counters and empties slots 0 to N.
  EXPECT_EQ(QorLogAreaClr(kTask, view), 0);
  EXPECT_EQ(QorLogGetCounter(kTask), 0);
  EXPECT_EQ(QorLogGetWriteP(kTask), 0);
  EXPECT_EQ(slot(view, 0), "");
  EXPECT_EQ(slot(view, kTaskLogCapacity), "");
  // A view that is not a mapping of this ring is refused.
  char not_a_view[16] = {};
  EXPECT_EQ(QorLogAreaClr(kTask, not_a_view), -10028);
  EXPECT_EQ(QorLogAreaClr(kTask + 1, view), -10028);
  QorLogAreaFree(0, &handle, view);
}

TEST_F(TaskRingTest, FreeingTheRecordedRingClearsItsState) {
  append_task(kTask, "one");
  ASSERT_EQ(QorcommLogAreaFree(kTask), 0);
  EXPECT_EQ(QorLogGetCounter(kTask), 0);
  EXPECT_EQ(QorLogGetWriteP(kTask), 0);
  char line[] = "two";
  // After the free the ring is no longer recorded, so the call returns 0 instead of 1.
  EXPECT_EQ(QorLogAreaSetData(kTask, line), 0);  // nothing recorded any more
}

// A manager that ends releases the rings of all its tasks.
TEST(LogRings, ManagerResetReleasesItsTasksRings) {
  constexpr int kManager = 71;
  // Each call hands out a new task number under manager 71. Resetting the manager below frees the
  // rings of both numbers.
  const int first = QorTaskNoGet(kManager);
  const int second = QorTaskNoGet(kManager);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  for (int task : {first, second}) {
    ASSERT_NE(QorcommLogAreaAlloc(task), nullptr);
    QorLogSetFlag(task);
    append_task(task, "line");
  }
  ASSERT_EQ(QorTaskUseReset(kManager), 0);
  for (int task : {first, second}) {
    EXPECT_EQ(QorLogGetCounter(task), 0);
    char line[] = "after";
    EXPECT_EQ(QorLogAreaSetData(task, line), 0);
  }
}

TEST(LogRings, NumbersOutOfRange) {
  std::uint32_t handle = 0;
  // 0, -1 and 513 are refused as task numbers, and 0 and 85 as manager numbers. Every call gives
  // null or 0.
  for (int task : {0, -1, 513}) {
    EXPECT_EQ(QorcommLogAreaAlloc(task), nullptr);
    EXPECT_EQ(QorLogAreaAlloc(task, &handle), nullptr);
    EXPECT_EQ(QorLogGetCounter(task), 0);
    EXPECT_EQ(QorLogGetFg(task), 0);
  }
  for (int manager : {0, 85}) {
    EXPECT_EQ(QorcommDevLogAreaAlloc(manager), nullptr);
    EXPECT_EQ(DevLogAreaAlloc(manager, &handle), nullptr);
    EXPECT_EQ(DevLogGetCounter(manager), 0);
  }
  // A null handle pointer is refused even for a valid task number.
  EXPECT_EQ(QorLogAreaAlloc(3, nullptr), nullptr);
  char out[125];
  // With no ring recorded in this process, reading returns 1 and writes an empty string.
  EXPECT_EQ(QorLogAreaGetData(3, 1, out), 1);  // no ring recorded
  EXPECT_STREQ(out, "");
}

TEST(LogRings, DeviceRingWrapsAfterTenThousand) {
  constexpr int kManager = 69;
  // The device ring follows the task ring's rules with kDeviceLogCapacity records, but its append
  // call returns 0 where the task ring's returns 1.
  void* view = QorcommDevLogAreaAlloc(kManager);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(DevLogAreaClr(kManager, view), 0);
  ASSERT_EQ(DevLogSetFlag(kManager), 0);
  for (int i = 1; i <= kDeviceLogCapacity + 1; ++i) {
    std::string line = "d" + std::to_string(i);
    ASSERT_EQ(DevLogAreaSetData(kManager, line.data()), 0);
  }
  EXPECT_EQ(DevLogGetCounter(kManager), kDeviceLogCapacity);
  // 10001 lines wrap the ring just as in the task ring: the count stays at N and the write
  // position is 1.
  EXPECT_EQ(DevLogGetWriteP(kManager), 1);
  EXPECT_EQ(DevLogGetFg(kManager), 0x81);
  EXPECT_EQ(DevLogGetFg(kManager), 0x01);
  char out[125];
  ASSERT_EQ(DevLogAreaGetData(kManager, kDeviceLogCapacity, out), 0);
  EXPECT_STREQ(out, "d10001");
  // Clearing the flag switches the ring off, so the flag then reads 0.
  EXPECT_EQ(DevClrLogflag(kManager), 0);
  EXPECT_EQ(DevLogGetFg(kManager), 0);
  EXPECT_EQ(QorcommDevLogAreaFree(kManager), 0);
}

// The manager writes in its process; the monitor reads through its own
// mapping and the counters in the shared block.
TEST(LogRings, MonitorSeesTheManagersRecordsAcrossProcesses) {
  constexpr int kTask = 12;
  constexpr int kManager = 70;
  std::uint32_t handle = 0;
  // The parent maps only views and clears the rings; the child process maps the writer's side.
  void* view = QorLogAreaAlloc(kTask, &handle);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(QorLogAreaClr(kTask, view), 0);
  ASSERT_EQ(QorLogSetFlag(kTask), 0);
  std::uint32_t device_handle = 0;
  void* device_view = DevLogAreaAlloc(kManager, &device_handle);
  ASSERT_NE(device_view, nullptr);
  ASSERT_EQ(DevLogAreaClr(kManager, device_view), 0);

  testsupport::Pipe done;
  testsupport::Child manager([&] {
    if (QorcommLogAreaAlloc(kTask) == nullptr || QorcommDevLogAreaAlloc(kManager) == nullptr) {
      return 1;
    }
    // The device ring's flag is switched on in the child, while the task ring's flag was set by
    // the parent before the child started.
    DevLogSetFlag(kManager);
    const unsigned char frame[] = "%01#RCSX0000\r";
    // Flag 1 marks a sent frame and 0 a received one. The null folder and file leave out the log
    // file.
    NewSendMonitor(kManager, kTask, 0, 1, sizeof frame - 1, frame, nullptr, nullptr);
    const unsigned char reply[] = "%01$RC1\r";
    NewSendMonitor(kManager, kTask, 0, 0, sizeof reply - 1, reply, nullptr, nullptr);
    done.send();
    done.close_write();
    return 0;
  });
  // The parent waits on the pipe for the child's signal that both lines are written before it
  // reads the counters.
  ASSERT_TRUE(done.receive(10000).has_value());
  EXPECT_EQ(manager.wait(), 0);

  EXPECT_EQ(QorLogGetCounter(kTask), 2);
  EXPECT_EQ(slot(view, 0), "[S]:%01#RCSX0000");
  EXPECT_EQ(slot(view, 1), "[R]:%01$RC1");
  EXPECT_EQ(DevLogGetCounter(kManager), 2);
  // Device lines carry the task number as three digits in front of the task ring's line.
  EXPECT_EQ(slot(device_view, 0), "012 [S]:%01#RCSX0000");
  EXPECT_EQ(slot(device_view, 1), "012 [R]:%01$RC1");
  // The manager's records belong to its process: this one has none.
  char out[125];
  // Reading by number needs the writer's own mapping, which exists only in the child, so here the
  // call returns 1.
  EXPECT_EQ(QorLogAreaGetData(kTask, 1, out), 1);
  DevLogAreaFree(0, &device_handle, device_view);
  QorLogAreaFree(0, &handle, view);
}

}  // namespace
