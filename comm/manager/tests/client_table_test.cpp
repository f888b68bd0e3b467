/*
 * Tests that ClientTable keeps tasks in the order they were added and refuses duplicates and any
 * task beyond kCapacity with kErrTaskNotOpen, leaving the table unchanged. The tests show that add
 * returns the new count, remove returns the count left or -1 for an absent task, and find returns
 * 0 for a present task.
 */
#include "client_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "plclink/codes.h"

namespace {

using commmanager::ClientTable;

// Copies the tasks into a vector so a whole order can be compared in one EXPECT_EQ.
std::vector<int> tasks_of(const ClientTable& table) {
  return std::vector<int>(table.tasks().begin(), table.tasks().end());
}

TEST(ClientTable, KeepsTheOpeningOrderAndRefusesDuplicates) {
  ClientTable table;
  EXPECT_EQ(table.find(1), plclink::kErrTaskNotOpen) << "empty table";
  EXPECT_EQ(table.remove(1), -1);
  EXPECT_EQ(table.add(7), 1);
  EXPECT_EQ(table.add(3), 2);
  EXPECT_EQ(table.add(5), 3);
  EXPECT_EQ(table.add(3), plclink::kErrTaskNotOpen);
  EXPECT_EQ(tasks_of(table), (std::vector<int>{7, 3, 5}));
  // Removing the first of three returns 2, and 3 and 5 close the gap without changing their order.
  EXPECT_EQ(table.remove(7), 2);
  EXPECT_EQ(tasks_of(table), (std::vector<int>{3, 5})) << "the others move up in order";
  EXPECT_EQ(table.remove(7), -1);
  EXPECT_EQ(table.find(5), 0);
}

TEST(ClientTable, FullTableRefusesTheNextTaskAndStaysAsItWas) {
  ClientTable table;
  // Task numbers run from 1 up, so each add's returned count equals the task just added.
  for (int task = 1; task <= ClientTable::kCapacity; ++task) ASSERT_EQ(table.add(task), task);
  EXPECT_EQ(table.add(ClientTable::kCapacity + 1), plclink::kErrTaskNotOpen);
  EXPECT_EQ(table.count(), ClientTable::kCapacity);
  // One removal frees a slot, so the task refused above now fits and the count is back at
  // kCapacity.
  EXPECT_EQ(table.remove(1), ClientTable::kCapacity - 1);
  EXPECT_EQ(table.add(ClientTable::kCapacity + 1), ClientTable::kCapacity);
}

}  // namespace
