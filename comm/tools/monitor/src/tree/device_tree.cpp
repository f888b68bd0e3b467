/*
 * Turns the shared blocks into the device tree and reads node texts back. build_device_tree asks a
 * BlockReader which managers run and which tasks belong to each one. classify_node maps a node's
 * text to its kind, manager, task and document id. select_node and menu_states_for derive the
 * Selection and command states that the main window applies.
 */
#include "tree/device_tree.h"

#include <cctype>
#include <cstdio>

#include "documents/document_identity.h"
#include "plclink/codes.h"

namespace commmonitor {

std::string task_node_text(int task, std::string_view name) {
  char number[16];
  // The field is padded to three digits plus a space, so task 7 named "Pump" gives "007 Pump".
  std::snprintf(number, sizeof number, "%03d ", task);
  return number + std::string(name);
}

std::vector<ManagerNode> build_device_tree(BlockReader& blocks) {
  std::vector<ManagerNode> managers;
  for (int manager = plclink::kManagerFirst; manager <= plclink::kManagerLast; ++manager) {
    if (!blocks.manager_running(manager)) continue;
    ManagerNode node{manager, std::string(plclink::route_name(manager)), {}};
    const int users = blocks.user_count(manager);
    // The scan stops once the manager's user count of tasks has been found, so a count of 0 leaves
    // the manager with no children.
    for (int task = plclink::kTaskFirst;
         task <= plclink::kTaskLast && static_cast<int>(node.tasks.size()) < users; ++task) {
      if (blocks.task_manager(task) != manager) continue;
      node.tasks.push_back({task, task_node_text(task, blocks.task_name(task))});
    }
    managers.push_back(std::move(node));
  }
  return managers;
}

NodeInfo classify_node(std::string_view text) {
  // Route names are checked before the leading digit, so a match on a route name wins.
  if (const int manager = plclink::manager_of_route_name(text); manager != 0) {
    return {NodeKind::manager, manager, 0, device_log_id(manager)};
  }
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front()))) {
    // A task node's document id is its task number.
    const int task = identity_of(text, 0).id;
    return {NodeKind::task, 0, task, task};
  }
  return {};
}

void select_node(Selection& selection, std::string_view text, int task_manager) {
  selection.text = std::string(text);
  // The route is reset on every call, so it stays -1 for task and root nodes. ethernet_task and
  // property_enabled are left alone for the root, and ethernet_task is also left alone for
  // non-Ethernet tasks.
  selection.route = -1;
  const NodeInfo node = classify_node(text);
  auto is_ethernet = [](int manager) {
    return manager >= plclink::kManagerEtherFirst && manager <= plclink::kManagerEtherLast;
  };
  switch (node.kind) {
    case NodeKind::manager:
      selection.property_enabled = !is_ethernet(node.manager);
      // For example, manager 3 gives route 2.
      selection.route = node.manager - 1;
      break;
    case NodeKind::task:
      selection.property_enabled = is_ethernet(task_manager);
      if (selection.property_enabled) selection.ethernet_task = node.task;
      break;
    case NodeKind::root:
      break;
  }
}

MenuStates menu_states_for(std::optional<bool> open_document_monitoring) {
  MenuStates states;
  // With no open document the defaults apply, and only open_enabled is true.
  if (!open_document_monitoring) return states;
  // The values follow the field order of MenuStates. Open is disabled because the document is
  // already open.
  states = {*open_document_monitoring, true, true, false, true, true, true, true};
  return states;
}

}  // namespace commmonitor
