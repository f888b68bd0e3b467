// The device tree: one node per running manager, named by its route name,
// with one child per task that uses it ("%03d %s": number and name), under
// the root "Device Information". Built from what the core library's shared
// blocks say; also what a node's text means, and what selecting it or
// right-clicking it makes of the commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace commmonitor {

// What the tree is built from: the shared blocks as this process sees
// them.
class BlockReader {
 public:
  virtual ~BlockReader() = default;
  // Whether the manager's window is published (it runs).
  virtual bool manager_running(int manager) = 0;
  virtual int user_count(int manager) = 0;
  // The manager of a task number, 0 for a free one.
  virtual int task_manager(int task) = 0;
  virtual std::string task_name(int task) = 0;
};

struct TaskNode {
  int task = 0;
  std::string text;
};

struct ManagerNode {
  int manager = 0;
  std::string text;
  std::vector<TaskNode> tasks;
};

// The managers in index order, each with its tasks in number order.
std::vector<ManagerNode> build_device_tree(BlockReader& blocks);

std::string task_node_text(int task, std::string_view name);

enum class NodeKind { root, manager, task };

struct NodeInfo {
  NodeKind kind = NodeKind::root;
  int manager = 0;      // of a manager node
  int task = 0;         // of a task node
  int document_id = 0;  // 0 for the root
};

// A node whose text is a route name is a manager node; one that begins
// with a digit is a task node (its number in the first three characters);
// anything else is the root.
NodeInfo classify_node(std::string_view text);

// What the application keeps about the selected node.
struct Selection {
  std::string text;
  int route = -1;         // manager index - 1 of a selected manager node, else -1
  int ethernet_task = 0;  // the last selected task whose manager is an Ethernet manager
  bool property_enabled = false;
};

// Selection changed: Communication Property is enabled for the boards,
// serial ports and USB, and for a task of an Ethernet manager (whose
// task is then the one the property shows); selecting the root changes
// neither. `task_manager` is the selected task's manager.
void select_node(Selection& selection, std::string_view text, int task_manager);

// The eight command states the main window keeps, set when a node is
// right-clicked.
struct MenuStates {
  bool monitoring_checked = false;
  bool start_enabled = false;
  bool clear_enabled = false;
  bool open_enabled = true;
  bool close_enabled = false;
  bool save_as_enabled = false;
  bool print_enabled = false;
  bool preview_enabled = false;
};

// The states for a node: with no open document only Open Monitor View;
// with one, every document command, Start Monitoring checked while it
// monitors.
MenuStates menu_states_for(std::optional<bool> open_document_monitoring);

}  // namespace commmonitor
