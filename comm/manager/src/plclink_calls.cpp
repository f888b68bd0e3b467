/*
 * Wraps the core library calls behind the manager's start, exit and logging, one function per
 * step, so callers pass only a manager or task number. Each map function allocates a shared area,
 * and the two log maps also set that ring's flag; each unmap function frees the area its map
 * allocated.
 */
#include "plclink_calls.h"

#include "plclink/ipunit.h"
#include "plclink/log_rings.h"
#include "plclink/settings_folders.h"

namespace commmanager::plclink_calls {

std::filesystem::path settings_file() {
  // Zeroed first, because the returned path is read from this buffer up to its first NUL.
  char path[PLCLINK_PATH_BUFFER] = {};
  QorGetQorcommIniFolder_02(path, "KELM_QORCOMM.INI");  // a missing file reads as defaults
  return path;
}

void map_device_log(int manager) {
  QorcommDevLogAreaAlloc(manager);
  DevLogSetFlag(manager);
}

void unmap_device_log(int manager) {
  QorcommDevLogAreaFree(manager);
}

void map_task_log(int task) {
  QorcommLogAreaAlloc(task);
  QorLogSetFlag(task);
}

void unmap_task_log(int task) {
  QorcommLogAreaFree(task);
}

void map_ethernet_units(int manager) {
  QorMgrIpunitAreaAlloc(manager);
}

void unmap_ethernet_units(int manager) {
  QorMgrIpunitAreaFree(manager);
}

void send_monitor(int manager, int task, std::uint16_t flags, const void* data,
                  std::uint16_t length, char* folder, const char* file_name) {
  NewSendMonitor(manager, task, 0, flags, length, static_cast<const unsigned char*>(data), folder,
                 file_name);
}

}  // namespace commmanager::plclink_calls
