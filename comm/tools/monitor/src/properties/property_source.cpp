/*
 * Reads the shared blocks to find what the property dialog shows. For a selected route this is the
 * manager block's open data; otherwise it is the IP unit entry of the selected Ethernet task,
 * reached through that task's manager.
 */
#include "properties/property_source.h"

#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/ipunit.h"

namespace commmonitor {

int manager_of_task(int task) {
  const plclink::GlobalBlock* global = QorGetDataHandle(nullptr);
  if (global == nullptr || !plclink::valid_task(task)) return 0;
  // Task numbers are 1-based, so task 1 reads task_managers[0].
  return global->task_managers[task - 1];
}

std::optional<PropertyRecord> properties_for(const Selection& selection) {
  if (selection.route >= 0) {
    const plclink::ManagerBlock* block = QorMgrGetDataHandle(selection.route + 1);
    if (block == nullptr) return std::nullopt;
    return manager_properties(block->open_data);
  }
  const int manager = manager_of_task(selection.ethernet_task);
  plclink::IpunitEntry entry{};
  if (manager == 0 || QorscopeIpunitAreaGetData(manager, selection.ethernet_task, &entry) != 0) {
    return std::nullopt;
  }
  return ethernet_properties(entry);
}

}  // namespace commmonitor
