// The device tree, the meaning of its nodes, the selection and the
// command states.
#include <gtest/gtest.h>

#include <map>

#include "tree/device_tree.h"

namespace {

using namespace commmonitor;

// Shared blocks as a table.
struct TableBlocks final : BlockReader {
  // Only managers present here run; the value is how many of that manager's tasks
  // build_device_tree takes before it stops.
  std::map<int, int> users;          // running manager -> user count
  std::map<int, int> managers;       // task -> manager
  std::map<int, std::string> names;  // task -> name
  // Every task whose name was asked for, in order, so a test sees where the walk went and where it
  // stopped.
  std::vector<int> names_read;

  bool manager_running(int manager) override { return users.count(manager) != 0; }
  int user_count(int manager) override { return users.count(manager) ? users[manager] : 0; }
  // A task missing from the table reports manager 0.
  int task_manager(int task) override { return managers.count(task) ? managers[task] : 0; }
  std::string task_name(int task) override {
    names_read.push_back(task);
    return names[task];
  }
};

TEST(DeviceTree, NoManagerGivesNoNodes) {
  TableBlocks blocks;
  EXPECT_TRUE(build_device_tree(blocks).empty());
}

// Managers come out by number (6, 69, 84) and each one's tasks by ascending task number, written
// as three digits and the name; manager 84 runs with no users, so it has no tasks.
TEST(DeviceTree, ManagersInIndexOrderWithTheirTasks) {
  TableBlocks blocks;
  blocks.users = {{69, 2}, {6, 1}, {84, 0}};
  blocks.managers = {{12, 69}, {3, 69}, {5, 6}, {20, 69}};
  blocks.names = {{3, "TAVRO"}, {12, "PLCTOOL"}, {5, "ETHER"}};
  const auto tree = build_device_tree(blocks);
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].text, "Ethernet(2)");
  ASSERT_EQ(tree[0].tasks.size(), 1u);
  EXPECT_EQ(tree[0].tasks[0].text, "005 ETHER");
  EXPECT_EQ(tree[1].text, "Com1");
  ASSERT_EQ(tree[1].tasks.size(), 2u);
  EXPECT_EQ(tree[1].tasks[0].text, "003 TAVRO");
  EXPECT_EQ(tree[1].tasks[1].text, "012 PLCTOOL");
  EXPECT_EQ(tree[2].text, "USB-DV");
  EXPECT_TRUE(tree[2].tasks.empty());
  // The walk stops at the user count: task 20 is not looked at.
  EXPECT_EQ(blocks.names_read, (std::vector<int>{5, 3, 12}));
}

// The expected document_id is 1000 plus the manager for a manager node and the task number for a
// task node. A task text with an empty name still counts as a task. A text of no known shape, such
// as the lowercase "com1", reads as the root with every number 0.
TEST(DeviceTree, NodeTextsTellTheirKind) {
  const struct {
    const char* text;
    NodeKind kind;
    int manager;
    int task;
    int document_id;
  } cases[] = {
      {"Device Information", NodeKind::root, 0, 0, 0},
      {"Com1", NodeKind::manager, 69, 0, 1069},
      {"Dadoza-r(0)", NodeKind::manager, 1, 0, 1001},
      {"Ethernet(64)", NodeKind::manager, 68, 0, 1068},
      {"USB-DV", NodeKind::manager, 84, 0, 1084},
      {"007 PLCTOOL", NodeKind::task, 0, 7, 7},
      {"120 ", NodeKind::task, 0, 120, 120},
      {"com1", NodeKind::root, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const NodeInfo node = classify_node(c.text);
    EXPECT_EQ(node.kind, c.kind) << c.text;
    EXPECT_EQ(node.manager, c.manager) << c.text;
    EXPECT_EQ(node.task, c.task) << c.text;
    EXPECT_EQ(node.document_id, c.document_id) << c.text;
  }
}

// The steps run in order on one Selection, so each expectation depends on the ones before it.
// ethernet_task keeps the 5 set by the Ethernet task through every later node. A task node sets
// route to -1.
TEST(DeviceTree, SelectionDecidesCommunicationProperty) {
  Selection selection;
  const struct {
    const char* text;
    int task_manager;
    bool enabled;
    int route;
    int ethernet_task;
  } steps[] = {
      {"Ethernet(2)", 0, false, 5, 0},
      {"005 ETHER", 6, true, -1, 5},
      {"Device Information", 0, true, -1, 5},  // the root changes neither
      {"Com1", 0, true, 68, 5},
      {"003 TAVRO", 69, false, -1, 5},  // a task of a serial port
      {"Zirada-r(1)", 0, true, 1, 5},
      {"USB-DV", 0, true, 83, 5},
  };
  for (const auto& step : steps) {
    // task_manager is the manager the node's task runs under, 0 for nodes that are not tasks; 6
    // for the Ethernet task enables the property, and 69 for a serial task disables it.
    select_node(selection, step.text, step.task_manager);
    EXPECT_EQ(selection.text, step.text);
    EXPECT_EQ(selection.property_enabled, step.enabled) << step.text;
    EXPECT_EQ(selection.route, step.route) << step.text;
    EXPECT_EQ(selection.ethernet_task, step.ethernet_task) << step.text;
  }
}

// With no document only Open is enabled; with one, Open is disabled, every other command is
// enabled, and the monitoring check mark follows the document's monitoring flag.
TEST(DeviceTree, MenuStatesFollowTheNodesDocument) {
  const MenuStates none = menu_states_for(std::nullopt);
  EXPECT_TRUE(none.open_enabled);
  EXPECT_FALSE(none.start_enabled || none.clear_enabled || none.close_enabled ||
               none.save_as_enabled || none.print_enabled || none.preview_enabled ||
               none.monitoring_checked);
  for (bool monitoring : {true, false}) {
    const MenuStates open = menu_states_for(monitoring);
    EXPECT_FALSE(open.open_enabled);
    EXPECT_TRUE(open.start_enabled && open.clear_enabled && open.close_enabled &&
                open.save_as_enabled && open.print_enabled && open.preview_enabled);
    EXPECT_EQ(open.monitoring_checked, monitoring);
  }
}

}  // namespace
