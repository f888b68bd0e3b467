// The connections of an Ethernet manager's tasks.
#include "ethernet/socket_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using commmanager::SocketTable;

// Zero as the computer port: tasks that give it for the same unit port and address share one slot,
// while a nonzero port such as 6000 opens a slot of its own.
constexpr std::uint16_t kAnyPort = 0;

TEST(SocketTable, TasksOfOneDestinationShareASlotAndTheTableEndsAt512) {
  SocketTable table;
  EXPECT_EQ(table.add_client(1, kAnyPort, 9094, "10.0.0.2"), SocketTable::kNewSlot);
  EXPECT_EQ(table.add_client(2, kAnyPort, 9094, "10.0.0.2"), SocketTable::kJoined);
  EXPECT_EQ(table.add_client(3, 6000, 9094, "10.0.0.2"), SocketTable::kNewSlot)
      << "another computer port is another connection";
  EXPECT_EQ(table.add_client(4, kAnyPort, 9095, "10.0.0.2"), SocketTable::kNewSlot);
  ASSERT_EQ(table.slots().size(), 3u);
  // The shared slot counts both tasks but keeps the first task's number.
  EXPECT_EQ(table.slots()[0].use_count, 2);
  EXPECT_EQ(table.slots()[0].task, 1);

  // Unit ports from 10005 up match no earlier slot, so each add makes a new slot until the table
  // holds kCapacity of them.
  for (int task = 5; table.slots().size() < SocketTable::kCapacity; ++task) {
    ASSERT_EQ(table.add_client(task, kAnyPort, static_cast<std::uint16_t>(10000 + task), "10.0.0.3"),
              SocketTable::kNewSlot);
  }
  EXPECT_EQ(table.add_client(600, kAnyPort, 9999, "10.0.0.3"), SocketTable::kFull)
      << "the 513th connection";
  // Joining adds no slot, so a full table still takes tasks for a destination it already has.
  EXPECT_EQ(table.add_client(601, kAnyPort, 9094, "10.0.0.2"), SocketTable::kJoined)
      << "a destination served already still takes tasks";
}

TEST(SocketTable, ServerSlotsShareTheirPortUpToItsLimit) {
  SocketTable table;
  EXPECT_EQ(table.add_server(1, 7000, 0), SocketTable::kNewPort);
  EXPECT_EQ(table.slots()[0].client_limit, 1) << "no limit given: one task";
  // A zero limit is stored as one, and the first task's limit binds the port: task 2's limit of 5
  // does not raise it.
  EXPECT_EQ(table.add_server(2, 7000, 5), SocketTable::kFull);
  EXPECT_EQ(table.add_server(3, 7001, 2), SocketTable::kNewPort);
  // A listener is set here so the next lines can check that a task sharing the port gets the same
  // one and the port's limit of 2.
  table.server_slot(3)->listener = std::make_shared<platform::TcpListener>();
  EXPECT_EQ(table.add_server(4, 7001, 9), SocketTable::kSharedPort);
  EXPECT_EQ(table.server_slot(4)->listener, table.server_slot(3)->listener);
  EXPECT_EQ(table.server_slot(4)->client_limit, 2);
  EXPECT_EQ(table.add_server(5, 7001, 9), SocketTable::kFull);
}

// Slots move up when one is taken out; every task still finds its own.
TEST(SocketTable, ReleasedSlotsLeaveTheOthersFindable) {
  SocketTable table;
  ASSERT_EQ(table.add_client(1, kAnyPort, 9001, "10.0.0.1"), SocketTable::kNewSlot);
  ASSERT_EQ(table.add_client(2, kAnyPort, 9001, "10.0.0.1"), SocketTable::kJoined);
  ASSERT_EQ(table.add_server(3, 7000, 1), SocketTable::kNewPort);
  ASSERT_EQ(table.add_client(4, kAnyPort, 9004, "10.0.0.4"), SocketTable::kNewSlot);

  // Release gives nothing back while another task still uses the slot, and returns the removed
  // slot once the last one goes.
  EXPECT_FALSE(table.release(*table.client_slot(kAnyPort, 9001, "10.0.0.1")))
      << "task 2 still uses it";
  const auto removed = table.release(*table.client_slot(kAnyPort, 9001, "10.0.0.1"));
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->unit_port, 9001);
  ASSERT_EQ(table.slots().size(), 2u);
  EXPECT_EQ(table.server_slot(3)->computer_port, 7000);
  EXPECT_EQ(table.client_slot(kAnyPort, 9004, "10.0.0.4")->task, 4);
  EXPECT_TRUE(table.release(*table.server_slot(3)));
  EXPECT_EQ(table.client_slot(kAnyPort, 9004, "10.0.0.4")->task, 4);
  EXPECT_EQ(table.server_slot(3), nullptr);
}

}  // namespace
