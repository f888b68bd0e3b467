// Which log a monitor document shows. Ids 1 to 512 are the traffic logs of
// tasks, 1000 + manager index the device logs of managers.
#pragma once

#include <string>
#include <string_view>

namespace commmonitor {

inline constexpr int kDeviceLogIdBase = 1000;
inline constexpr int kLastTaskLogId = 999;  // above it every id is a device log

struct DocumentIdentity {
  int id = 0;
  std::string title;
};

inline bool is_device_log(int id) {
  return id > kLastTaskLogId;
}
inline int device_log_id(int manager) {
  return kDeviceLogIdBase + manager;
}
inline int manager_of_document(int id) {
  return id - kDeviceLogIdBase;
}

// The id and title of the document for a tree item's text: a text that
// begins with a digit names a task by its first three characters (which
// are also the title); any other text keeps `id` and becomes the title.
DocumentIdentity identity_of(std::string_view text, int id);

}  // namespace commmonitor
