#include "plclink_seams.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/folders.h"

namespace commmanager::seam {

// PENDING(plclink2): QorGetQorcommIniFolder_02(out, "KELM_QORCOMM.INI")
// with a 260-byte out. Until it lands the file is the install folder's.
std::filesystem::path settings_file() { return platform::install_dir() / "KELM_QORCOMM.INI"; }

// PENDING(plclink3): QorcommDevLogAreaAlloc(manager); DevLogSetFlag(manager).
void map_device_log(int /*manager*/) {}
// PENDING(plclink3): QorcommDevLogAreaFree(manager).
void unmap_device_log(int /*manager*/) {}

// PENDING(plclink3): QorcommLogAreaAlloc(task); QorLogSetFlag(task).
void map_task_log(int /*task*/) {}
// PENDING(plclink3): QorcommLogAreaFree(task).
void unmap_task_log(int /*task*/) {}

// PENDING(plclink2): QorMgrIpunitAreaAlloc(manager).
void map_ethernet_units(int /*manager*/) {}
// PENDING(plclink2): QorMgrIpunitAreaFree(manager).
void unmap_ethernet_units(int /*manager*/) {}

// PENDING(plclink3): NewSendMonitor(manager, task, 0, flags, length, data,
// folder, file_name). Until the log family lands this keeps only the file
// side, one line per record ("%03d [S]:" or "%03d [R]:" and the bytes as
// they are), so that a switched-on log file is written at all.
void send_monitor(int /*manager*/, int task, std::uint16_t flags, const void* data,
                  std::uint16_t length, char* folder, const char* file_name) {
  if (folder == nullptr || folder[0] == '\0' || file_name == nullptr || file_name[0] == '\0') {
    return;
  }
  std::error_code ec;
  const std::filesystem::path dir(folder);
  if (!std::filesystem::is_directory(dir, ec)) {
    folder[0] = '\0';
    return;
  }
  std::string_view content(static_cast<const char*>(data), length);
  if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
  char head[16];
  std::snprintf(head, sizeof head, (flags & 1) != 0 ? "%03d [S]:" : "%03d [R]:", task);
  std::FILE* out = std::fopen((dir / file_name).c_str(), "ab");
  if (out == nullptr) return;
  std::fprintf(out, "%s%.*s\r\n", head, static_cast<int>(content.size()), content.data());
  std::fclose(out);
}

}  // namespace commmanager::seam
