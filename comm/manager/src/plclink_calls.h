// The core library calls of the manager that stand for one step of its
// start, exit or logging.
#pragma once

#include <cstdint>
#include <filesystem>

namespace commmanager::plclink_calls {

// QorGetQorcommIniFolder_02 with "KELM_QORCOMM.INI".
std::filesystem::path settings_file();

// The manager's device-log ring: QorcommDevLogAreaAlloc, DevLogSetFlag,
// QorcommDevLogAreaFree.
void map_device_log(int manager);
void unmap_device_log(int manager);

// A task's log ring: QorcommLogAreaAlloc, QorLogSetFlag, QorcommLogAreaFree.
void map_task_log(int task);
void unmap_task_log(int task);

// The Ethernet unit table: QorMgrIpunitAreaAlloc, QorMgrIpunitAreaFree.
void map_ethernet_units(int manager);
void unmap_ethernet_units(int manager);

// The traffic logger NewSendMonitor: the log rings, and the log file
// `file_name` in `folder` when both are given (the logger clears `folder`
// when that folder does not exist).
void send_monitor(int manager, int task, std::uint16_t flags, const void* data,
                  std::uint16_t length, char* folder, const char* file_name);

}  // namespace commmanager::plclink_calls
