// What Communication Property shows for the selection: the port settings
// of the selected manager, else the Ethernet connection of the selected
// task. nullopt when there is nothing to show.
#pragma once

#include <optional>

#include "properties/property_records.h"
#include "tree/device_tree.h"

namespace commmonitor {

std::optional<PropertyRecord> properties_for(const Selection& selection);

// The manager a task is open on, from the shared blocks (0: none).
int manager_of_task(int task);

}  // namespace commmonitor
