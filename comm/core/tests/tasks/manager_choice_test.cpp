// Which manager a record's port is served by: fixed managers for serial,
// modem, board and USB ports; for Ethernet the rule over the running
// Ethernet managers and their connections.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tasks/manager_choice.h"
#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"

namespace {

using namespace plclink;
using plclink_test::PlcLinkTest;

// Serial and modem ports 1 to 15 map to managers 69 to 83, the number plus 68, so port 3 gives 71.
// Network-H boards 0 to 2 map to 1 to 3, P board 0 maps to 4, and USB port 84 maps to 84.
// Out-of-range numbers, kind 11, negative kinds, kPortNone and kPortUnused give kErrPortKind.
TEST_F(PlcLinkTest, FixedManagersByPortKindAndNumber) {
  const struct {
    int kind;
    int number;
    int expected;
  } rows[] = {
      {kPortSerial, 1, 69},   {kPortSerial, 3, 71},      {kPortSerial, 15, 83},
      {kPortModem, 15, 83},   {kPortModemNoDial, 1, 69}, {kPortBoardH, 0, 1},
      {kPortBoardH, 2, 3},    {kPortBoardP, 0, 4},       {kPortUsb, 84, 84},
      // Numbers beyond their kind's managers would reach another port's.
      {kPortSerial, 0, kErrPortKind},  {kPortSerial, 16, kErrPortKind},
      {kPortModem, -1, kErrPortKind},  {kPortBoardH, 3, kErrPortKind},
      {kPortNone, 0, kErrPortKind},    {kPortUnused, 1, kErrPortKind},
      {11, 1, kErrPortKind},           {-1, 1, kErrPortKind},
  };
  for (const auto& row : rows) {
    OpenRecord record{};
    record.port_kind = static_cast<std::int16_t>(row.kind);
    record.port_number = static_cast<std::int16_t>(row.number);
    EXPECT_EQ(choose_manager(record), row.expected) << row.kind << "/" << row.number;
  }
}

// A running Ethernet manager as the tables see it: its window slot and the
// destinations (unit address, unit port, computer port) of its connections.
struct Running {
  // Manager number; run gives it a nonzero handle to mark it as running.
  int manager;
  // Entries registered in that manager's area.
  std::vector<IpunitEntry> connections;
};

// Builds an Ethernet connection entry. The static counter gives every entry made in the test its
// own task number, and strncpy leaves the zeroed last byte as the terminator.
IpunitEntry connection(const char* unit, std::uint16_t unit_port, std::uint16_t computer_port) {
  static std::int16_t task = 0;
  IpunitEntry e{};
  e.port_kind = kPortEthernet;
  e.task_number = ++task;
  std::strncpy(e.unit_address, unit, sizeof e.unit_address - 1);
  e.unit_port = unit_port;
  e.computer_port = computer_port;
  return e;
}

// One case: the running managers; the record's unit address, computer port, thread flag, manager
// choice and thread count; the manager expected; and the manager count expected after the call.
struct EtherCase {
  const char* what;
  std::vector<Running> running;
  const char* unit;
  std::uint16_t computer_port;
  int thread_flag;
  int choice;
  int thread;
  int expected;
  // The count expected when THREAD does not change it.
  int count_after = 16;
};

class EthernetChoiceTest : public PlcLinkTest {
 protected:
  // Resets every Ethernet manager slot and the count word, sets up the case's running managers,
  // then chooses a manager for a record aimed at port 9094 of row.unit.
  void run(const EtherCase& row) {
    GlobalBlock* global = global_block();
    ASSERT_NE(global, nullptr);
    for (int m = kManagerEtherFirst; m <= kManagerEtherLast; ++m) {
      QorSetHandle(0, m);
      QorMgrIpunitAreaFree(m);
    }
    // Zero before the call, so the count checked afterwards is the one choose_manager stored.
    ether_manager_count_word(*global).store(0);
    for (const Running& running : row.running) {
      ASSERT_EQ(QorMgrIpunitAreaAlloc(running.manager), 1);
      // A nonzero handle marks the manager as running; 0x100 plus its number keeps the handles
      // distinct.
      QorSetHandle(0x100 + running.manager, running.manager);
      for (IpunitEntry e : running.connections) {
        ASSERT_GE(QorMgrIpunitAreaSetData(running.manager, &e), 0);
      }
    }
    OpenRecord record{};
    record.port_kind = kPortEthernet;
    std::strncpy(record.unit_name, row.unit, sizeof record.unit_name - 1);
    // The same unit port as every entry built by connection(), so an entry with the same unit
    // address is the same destination.
    record.unit_word = 9094;
    record.line_word2 = row.computer_port;
    record.ether_thread = static_cast<std::int16_t>(row.thread_flag);
    record.ether_manager_choice = static_cast<std::int16_t>(row.choice);
    record.thread_count = static_cast<std::uint16_t>(row.thread);
    EXPECT_EQ(choose_manager(record), row.expected) << row.what;
    EXPECT_EQ(ether_manager_count_word(*global).load(), row.count_after) << row.what;
  }
};

// With nothing running, or for a sharing task with one manager running, manager 5 is chosen. An
// own-thread task passes over running managers that have connections but takes one without. A
// sharing task takes the manager with the fewest connections, the first one on a tie. A manager
// already serving the destination wins over load.
TEST_F(EthernetChoiceTest, EthernetRule) {
  const std::vector<IpunitEntry> one_other = {connection("10.0.0.9", 9094, 0)};
  const std::vector<IpunitEntry> two_others = {connection("10.0.0.8", 9094, 0),
                                               connection("10.0.0.9", 9094, 0)};
  // Choices 3, 24 and 64 give managers 7, 28 and 68, while 17 exceeds the count 16 and is not
  // taken. A thread count of 32 raises the count to 32, and 100 is held at 64. A running manager
  // already using computer port 6000 fails the start.
  const EtherCase rows[] = {
      {"nothing runs, sharing task", {}, "10.0.0.2", 0, 0, 0, 0, 5},
      {"nothing runs, own-thread task", {}, "10.0.0.2", 0, 1, 0, 0, 5},
      {"own-thread task gets the next manager not running", {{5, one_other}}, "10.0.0.2", 0, 1,
       0, 0, 6},
      {"own-thread task takes a running manager without connections",
       {{5, one_other}, {6, {}}}, "10.0.0.2", 0, 1, 0, 0, 6},
      {"sharing task joins the running manager", {{5, one_other}}, "10.0.0.2", 0, 0, 0, 0, 5},
      {"sharing task takes the least loaded", {{5, two_others}, {6, one_other}}, "10.0.0.2", 0, 0,
       0, 0, 6},
      {"first one wins a tie", {{6, one_other}, {9, one_other}}, "10.0.0.2", 0, 0, 0, 0, 6},
      {"a served destination is joined even when another manager is less loaded",
       {{5, {}}, {7, {connection("10.0.0.2", 9094, 0)}}}, "10.0.0.2", 0, 1, 0, 0, 7},
      {"the record's choice", {{5, one_other}}, "10.0.0.2", 0, 0, 3, 0, 7},
      {"a choice beyond the count is not taken", {}, "10.0.0.2", 0, 0, 17, 0, 5},
      {"THREAD raises the count", {}, "10.0.0.2", 0, 0, 24, 32, 28, 32},
      {"the count stays within 64", {}, "10.0.0.2", 0, 0, 64, 100, 68, 64},
      {"a conflict on a running manager fails the start",
       {{5, {connection("10.0.0.3", 9094, 6000)}}}, "10.0.0.2", 6000, 0, 0, 0, kErrEtherPortTaken},
  };
  for (const EtherCase& row : rows) run(row);
}

}  // namespace
