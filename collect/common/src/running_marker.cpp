#include "running_marker.h"

#include <memory>

#include "platform/handle_table.h"
#include "platform/shared_memory.h"

namespace commonlib {
namespace {

platform::HandleTable<platform::SharedMemory>& markers() {
  static platform::HandleTable<platform::SharedMemory> table;
  return table;
}

}  // namespace

std::int32_t create_marker(std::int16_t mode, std::string_view name) {
  if (name.empty()) return kMarkerExists;
  auto map = platform::SharedMemory::open_or_create(name, kMarkerSize);
  // Opening someone else's marker made this process a holder for a moment;
  // dropping the view at once leaves the marker to its owner.
  if (!map || !map->created_new()) return kMarkerExists;
  if (mode == kMarkerTestMode) return 0;
  const std::uint32_t handle = markers().add(std::make_shared<platform::SharedMemory>(std::move(*map)));
  return static_cast<std::int32_t>(handle);
}

bool close_marker(std::int32_t handle) { return markers().remove(static_cast<std::uint32_t>(handle)); }

}  // namespace commonlib
