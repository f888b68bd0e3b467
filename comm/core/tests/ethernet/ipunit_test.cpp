// The Ethernet unit tables: the manager's entries, the start decision for
// a record, and the readers of other processes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"

namespace {

using namespace plclink;
using plclink_test::PlcLinkTest;

// The manager number whose table every test allocates and frees.
constexpr int kManager = 7;
constexpr std::uint32_t kSomeWindow = 0x1234;  // a running manager, as far as the tables go

// Builds a zeroed entry. The address is copied with room left for its terminator, and every entry
// gets unit station 1.
IpunitEntry entry(int task, const char* unit, std::uint16_t unit_port,
                  std::uint16_t computer_port, std::int16_t kind = kPortEthernet,
                  std::int16_t state = 0) {
  IpunitEntry e{};
  e.port_kind = kind;
  e.task_number = static_cast<std::int16_t>(task);
  std::strncpy(e.unit_address, unit, sizeof e.unit_address - 1);
  e.unit_port = unit_port;
  e.computer_port = computer_port;
  e.unit_station = 1;
  e.state = state;
  return e;
}

// The unit port goes into unit_word and the computer port into line_word2, the same record fields
// that QorGetQORDLL_SEND fills from unit_port and computer_port.
OpenRecord record_for(const char* unit, std::int16_t unit_port, std::uint16_t computer_port,
                      std::int16_t kind = kPortEthernet) {
  OpenRecord record{};
  record.port_kind = kind;
  std::strncpy(record.unit_name, unit, sizeof record.unit_name - 1);
  record.unit_word = unit_port;
  record.line_word2 = computer_port;
  return record;
}

// Reads the table through the reader meant for other processes and keeps the task numbers of as
// many entries as it reports.
std::vector<int> tasks_of(int manager) {
  std::vector<IpunitEntry> entries(kIpunitEntryCount);
  const int count = QorinterIpunitAreaGetData(manager, entries.data());
  std::vector<int> tasks;
  for (int i = 0; i < count; ++i) tasks.push_back(entries[i].task_number);
  return tasks;
}

class IpunitTest : public PlcLinkTest {
 protected:
  // The table must exist and the manager's handle must be nonzero before entries are added or
  // read. TearDown clears the handle before freeing the table.
  void SetUp() override {
    PlcLinkTest::SetUp();
    ASSERT_EQ(QorMgrIpunitAreaAlloc(kManager), 1);
    QorSetHandle(kSomeWindow, kManager);
  }
  void TearDown() override {
    QorSetHandle(0, kManager);
    QorMgrIpunitAreaFree(kManager);
  }
};

// SetData returns 0 for a new destination, 1 when another task already uses it and 2 when the same
// task already has it. Each of these is counted as an entry.
TEST_F(IpunitTest, ManagerAddsEntriesAndSharesTheStateOfADestination) {
  IpunitEntry first = entry(1, "10.0.0.2", 9094, 0, kPortEthernet, kIpunitAccepted);
  EXPECT_EQ(QorMgrIpunitAreaSetData(kManager, &first), 0);
  IpunitEntry second = entry(2, "10.0.0.2", 9094, 0);
  EXPECT_EQ(QorMgrIpunitAreaSetData(kManager, &second), 1) << "another task shares it";
  // Sharing also copies the existing entry's state into the caller's entry.
  EXPECT_EQ(+second.state, kIpunitAccepted);
  IpunitEntry again = entry(2, "10.0.0.2", 9094, 0);
  EXPECT_EQ(QorMgrIpunitAreaSetData(kManager, &again), 2) << "the task has it already";
  IpunitEntry other = entry(3, "10.0.0.3", 9094, 0);
  EXPECT_EQ(QorMgrIpunitAreaSetData(kManager, &other), 0);
  EXPECT_EQ(QorMgrIpunitAreaGetCounter(kManager), 3);
  EXPECT_EQ(tasks_of(kManager), (std::vector<int>{1, 2, 3}));

  // Each filler gets its own unit port, so every one is new and the table ends exactly full. One
  // more is refused with -1, and the counter stays where it was.
  for (int task = 4; task <= kIpunitEntryCount; ++task) {
    IpunitEntry filler = entry(task, "10.0.1.1", static_cast<std::uint16_t>(task), 0);
    ASSERT_EQ(QorMgrIpunitAreaSetData(kManager, &filler), 0);
  }
  IpunitEntry too_many = entry(600, "10.0.2.1", 1, 0);
  EXPECT_EQ(QorMgrIpunitAreaSetData(kManager, &too_many), -1);
  EXPECT_EQ(QorMgrIpunitAreaGetCounter(kManager), kIpunitEntryCount);
}

TEST_F(IpunitTest, DeletingATasksEntriesKeepsTheOthersInOrder) {
  // Task 2 gets two entries that differ only in their computer ports, 5000 and 5001.
  for (const auto& [task, computer_port] :
       std::vector<std::pair<int, std::uint16_t>>{{1, 0}, {2, 5000}, {3, 0}, {2, 5001}, {4, 0}}) {
    IpunitEntry e = entry(task, "10.0.0.2", static_cast<std::uint16_t>(9000 + task),
                          computer_port);
    ASSERT_GE(QorMgrIpunitAreaSetData(kManager, &e), 0);
  }
  IpunitEntry found{};
  // SearchData finds an entry by task and computer port, while GetData looks by task alone and
  // returns the task's first entry.
  EXPECT_EQ(QorMgrIpunitSearchData(2, 5001, &found), 1);
  EXPECT_EQ(+found.computer_port, 5001);
  EXPECT_EQ(QorMgrIpunitAreaGetData(2, &found), 1);
  EXPECT_EQ(+found.computer_port, 5000) << "the first entry of the task";

  // Both entries of task 2 go, the 3 returned matches the three entries left, and those keep their
  // order.
  EXPECT_EQ(QorMgrIpunitAreaDeleteData(2), 3);
  EXPECT_EQ(tasks_of(kManager), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(QorMgrIpunitAreaGetData(2, &found), 0);
  EXPECT_EQ(QorMgrIpunitSearchData(2, 5001, &found), 0);

  IpunitEntry replacement = entry(3, "10.0.0.9", 1234, 0, kPortEthernetServer, kIpunitConnected);
  // ServerSetData overwrites task 3's entry and returns -1 for task 8, which has none.
  // QorscopeIpunitAreaGetData then reads the entry back by task.
  EXPECT_EQ(QorMgrIpunitServerSetData(kManager, 3, &replacement), 0);
  EXPECT_EQ(QorMgrIpunitServerSetData(kManager, 8, &replacement), -1);
  EXPECT_EQ(QorscopeIpunitAreaGetData(kManager, 3, &found), 0);
  EXPECT_STREQ(found.unit_address, "10.0.0.9");
  EXPECT_EQ(+found.state, kIpunitConnected);
  EXPECT_EQ(QorscopeIpunitAreaGetData(kManager, 9, &found), -1);
}

// Each row fills a fresh table and expects one result from the check. It is 1 when the record can
// share an entry's destination or listening port, 0 when no entry touches it, and an error code on
// a conflict. The last two rows show that the first entry that decides ends the scan.
TEST_F(IpunitTest, StartDecisionForARecordOnAManager) {
  const struct {
    const char* what;
    std::vector<IpunitEntry> entries;
    OpenRecord record;
    int expected;
  } rows[] = {
      {"empty table", {}, record_for("10.0.0.2", 9094, 0), 0},
      {"same destination, any computer port", {entry(1, "10.0.0.2", 9094, 0)},
       record_for("10.0.0.2", 9094, 0), 1},
      {"same destination, same computer port", {entry(1, "10.0.0.2", 9094, 6000)},
       record_for("10.0.0.2", 9094, 6000), 1},
      {"destination is a listening server entry",
       {entry(1, "10.0.0.2", 9094, 0, kPortEthernet, kIpunitListening)},
       record_for("10.0.0.2", 9094, 0), kErrEtherListening},
      {"unit reached from another computer port", {entry(1, "10.0.0.2", 9094, 0)},
       record_for("10.0.0.2", 9094, 6000), kErrEtherOtherPort},
      {"computer port serves another unit", {entry(1, "10.0.0.3", 9094, 6000)},
       record_for("10.0.0.2", 9094, 6000), kErrEtherPortTaken},
      {"other unit, any computer port", {entry(1, "10.0.0.3", 9094, 0)},
       record_for("10.0.0.2", 9094, 0), 0},
      {"other unit port", {entry(1, "10.0.0.2", 9095, 0)}, record_for("10.0.0.2", 9094, 0), 0},
      {"server entries share their listening port",
       {entry(1, "", 0, 6000, kPortEthernetServer, kIpunitListening)},
       record_for("", 0, 6000, kPortEthernetServer), 1},
      {"a server record never joins a client's destination", {entry(1, "10.0.0.2", 9094, 0)},
       record_for("10.0.0.2", 9094, 0, kPortEthernetServer), 0},
      {"a conflict after a shared listening port",
       {entry(1, "", 0, 6000, kPortEthernetServer), entry(2, "10.0.0.5", 2, 6000)},
       record_for("", 0, 6000, kPortEthernetServer), kErrEtherPortTaken},
      {"a served destination is joined before later entries count",
       {entry(1, "10.0.0.2", 9094, 6000), entry(2, "10.0.0.3", 9094, 6000)},
       record_for("10.0.0.2", 9094, 6000), 1},
      {"an earlier conflict ends the scan",
       {entry(1, "10.0.0.3", 9094, 6000), entry(2, "10.0.0.2", 9094, 6000)},
       record_for("10.0.0.2", 9094, 6000), kErrEtherPortTaken},
  };
  for (const auto& row : rows) {
    QorMgrIpunitAreaFree(kManager);
    ASSERT_EQ(QorMgrIpunitAreaAlloc(kManager), 1);
    // Entries are copied because SetData may write a shared state into the entry it is given.
    for (IpunitEntry e : row.entries) ASSERT_GE(QorMgrIpunitAreaSetData(kManager, &e), 0);
    EXPECT_EQ(QorinterIpunitAreaCheckData(kManager, &row.record), row.expected) << row.what;
  }
}

TEST_F(IpunitTest, ReadersOfOtherProcessesSeeOnlyRunningManagers) {
  IpunitEntry e = entry(1, "10.0.0.2", 9094, 0);
  ASSERT_EQ(QorMgrIpunitAreaSetData(kManager, &e), 0);
  EXPECT_EQ(tasks_of(kManager), std::vector<int>{1});
  // The table of a manager that no longer runs is not read.
  QorSetHandle(0, kManager);
  IpunitEntry out{};
  // With the handle cleared, the other-process reader returns no entries and the by-task reader
  // returns -1, even though the table still holds the entry.
  EXPECT_EQ(QorinterIpunitAreaGetData(kManager, &out), 0);
  EXPECT_EQ(QorscopeIpunitAreaGetData(kManager, 1, &out), -1);

  // A separate mapping of the table sees the manager's entries.
  std::uint32_t handle = 0;
  IpunitEntry* view = nullptr;
  // QorIpunitAreaAlloc maps the manager's table into a separate view and returns its handle, and
  // the free clears both.
  ASSERT_EQ(QorIpunitAreaAlloc(kManager, &handle, &view), 1);
  EXPECT_STREQ(view[0].unit_address, "10.0.0.2");
  EXPECT_EQ(QorIpunitAreaFree(0, &handle, &view), 0);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(view, nullptr);
}

TEST_F(IpunitTest, AnotherProgramsConnectionFillsARecord) {
  GlobalBlock* global = global_block();
  ASSERT_NE(global, nullptr);
  // The global Ethernet manager count is set to 16. The manager's open data is cleared except for
  // the use_qornet byte, which sits at its OpenRecord offset less kOpenDataOffset.
  ether_manager_count_word(*global).store(16);
  ManagerBlock* block = manager_block(kManager);
  ASSERT_NE(block, nullptr);
  std::memset(block->open_data, 0, sizeof block->open_data);
  block->open_data[offsetof(OpenRecord, use_qornet) - kOpenDataOffset] = 1;

  TaskBlock* task = task_block(12);
  ASSERT_NE(task, nullptr);
  // The lookup matches the tool code through the task block and the unit station through the
  // entry, so task 12 gets tool 5 and the entry gets unit station 3.
  task->tool_code = 5;
  IpunitEntry e = entry(12, "10.0.0.2", 9094, 6000);
  e.unit_station = 3;
  e.computer_station = 9;
  std::strcpy(e.computer_address, "10.0.0.1");
  e.timeout = 20;
  e.connect_time = 30;
  e.header = 2;
  ASSERT_EQ(QorMgrIpunitAreaSetData(kManager, &e), 0);

  OpenRecord record{};
  record.port_kind = kPortSerial;
  // The found entry rewrites a serial record. The computer station becomes port_number, the
  // computer address becomes text1, the unit address becomes unit_name, the unit station becomes
  // line_word3 and the header becomes line_word4.
  EXPECT_EQ(QorGetQORDLL_SEND(&record, 5, 3), 0);
  EXPECT_EQ(+record.port_kind, kPortEthernet);
  EXPECT_EQ(+record.port_number, 9);
  EXPECT_STREQ(record.text1, "10.0.0.1");
  EXPECT_STREQ(record.unit_name, "10.0.0.2");
  EXPECT_EQ(+record.unit_word, 9094);
  EXPECT_EQ(+record.line_word2, 6000);
  EXPECT_EQ(+record.line_word3, 3);
  EXPECT_EQ(+record.line_word4, 2);
  EXPECT_EQ(+record.timeout, 20u);
  EXPECT_EQ(+record.connect_time, 30);
  EXPECT_EQ(+record.use_qornet, 1) << "the rest comes from the manager's open data";

  EXPECT_EQ(QorGetQORDLL_SEND(&record, 6, 3), kErrNoEtherConnection) << "another tool";
  EXPECT_EQ(QorGetQORDLL_SEND(&record, 5, 4), kErrNoEtherConnection) << "another station";
  // Releases the task block that task_block(12) mapped.
  unmap_task_block(12);
}

}  // namespace
