// Flat exports of the library start, the shared memories and the marker.
#include <cstring>

#include "commonlib/library.h"
#include "dlu_list.h"
#include "commonlib/location_ini.h"
#include "running_marker.h"
#include "shared_state.h"

namespace {
using commonlib::SharedState;
}  // namespace

// On attach, maps the shared state and then makes sure the location ini is in place, returning 0
// if either step fails; every other reason returns 1.
COMMONLIB_API int DllCommonlibMain(std::uint32_t /*module*/, std::uint32_t reason, void* /*reserved*/) {
  switch (reason) {
    case COMMONLIB_PROCESS_ATTACH:
      if (!SharedState::instance().attach()) return 0;
      return commonlib::prepare_location_ini() == 0 ? 1 : 0;
    case COMMONLIB_PROCESS_DETACH:
      SharedState::instance().detach();
      return 1;
    default:
      return 1;
  }
}

// 0 when the location ini is present or could be taken from the Windows folder, -1 when no copy
// exists there.
COMMONLIB_API std::int16_t commonlib_T_Initialize() {
  return static_cast<std::int16_t>(commonlib::prepare_location_ini());
}

COMMONLIB_API void commonlib_W_vSetWorkFolder(const char* path) {
  SharedState::instance().set_work_folder(path != nullptr ? path : "");
}

// Copies the folder with its terminator and is given no size, so the caller's buffer must hold the
// stored folder plus one byte.
COMMONLIB_API void commonlib_W_vGetWorkFolder(char* path) {
  if (path == nullptr) return;
  const std::string folder = SharedState::instance().work_folder();
  std::memcpy(path, folder.c_str(), folder.size() + 1);
}

// 1 only when the list was mapped and the entry was stored or replaced; a unit outside 1..254, a
// full list or an unmapped list gives 0.
COMMONLIB_API int commonlib_SetDluData(commonlib::DluEntry entry) {
  auto result = commonlib::DluStore::list_full;
  const bool mapped = SharedState::instance().with_dlu_list(
      [&](commonlib::DluList list) { result = commonlib::dlu_store(list, entry); });
  return mapped && result == commonlib::DluStore::stored ? 1 : 0;
}

// `index` is a slot position, not a unit number; 1 only when that slot holds a unit, and with the
// list unmapped `entry` is left as it was.
COMMONLIB_API int commonlib_GetDluData(std::int16_t index, commonlib::DluEntry* entry) {
  if (entry == nullptr || index < 0 || static_cast<std::size_t>(index) >= commonlib::kDluListEntries) return 0;
  int in_use = 0;
  SharedState::instance().with_dlu_list([&](commonlib::DluList list) {
    *entry = list[static_cast<std::size_t>(index)];
    in_use = entry->unit_no != 0 ? 1 : 0;
  });
  return in_use;
}

COMMONLIB_API int commonlib_GetDluCount() {
  std::size_t count = 0;
  SharedState::instance().with_dlu_list([&](commonlib::DluList list) { count = commonlib::dlu_count(list); });
  return static_cast<int>(count);
}

// `address` is left untouched when the unit is absent or the list is unmapped; a match copies the
// entry's whole address field.
COMMONLIB_API void commonlib_GetIPAddr(std::int16_t unit_no, char* address) {
  if (address == nullptr) return;
  SharedState::instance().with_dlu_list([&](commonlib::DluList list) {
    if (auto found = commonlib::dlu_find_unit(list, unit_no)) {
      std::memcpy(address, found->ip_address, sizeof(found->ip_address));
    }
  });
}

// Gives -1 unless a match is found; `address` must have 16 readable bytes, compared byte for byte.
COMMONLIB_API void commonlib_GetUnitNo(const char* address, std::int16_t* unit_no) {
  if (unit_no == nullptr) return;
  *unit_no = -1;
  if (address == nullptr) return;
  SharedState::instance().with_dlu_list([&](commonlib::DluList list) {
    if (auto found = commonlib::dlu_find_address(list, std::span<const char, 16>(address, 16))) {
      *unit_no = *found;
    }
  });
}

COMMONLIB_API std::int32_t commonlib_K_ExecChk(std::int16_t mode, const char* name) {
  return commonlib::create_marker(mode, name != nullptr ? name : "");
}

COMMONLIB_API int commonlib_K_CloseExecMarker(std::int32_t handle) {
  return commonlib::close_marker(handle) ? 1 : 0;
}

// Probes the main program's marker in test mode; 0 only when it already exists, and any other
// result, failure included, gives 1.
COMMONLIB_API int commonlib_W_bpTavroRun() {
  const std::int32_t result =
      commonlib::create_marker(commonlib::kMarkerTestMode, commonlib::kMainProgramMarker);
  return result == commonlib::kMarkerExists ? 0 : 1;
}
