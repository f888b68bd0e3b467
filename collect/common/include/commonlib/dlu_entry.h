// One data-logger unit in the shared list DLUMEM_LIST that the main program
// keeps and every data-collection program reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace commonlib {

#pragma pack(push, 1)
struct DluEntry {
  std::int16_t unit_no;   // 1..254; 0 marks a free slot and the end of the list
  char ip_address[16];    // the unit's address text, NUL-padded; compared as 16 raw bytes
  std::uint16_t port;     // the unit's PLC port number
};
#pragma pack(pop)

static_assert(sizeof(DluEntry) == 20);
static_assert(offsetof(DluEntry, unit_no) == 0);
static_assert(offsetof(DluEntry, ip_address) == 2);
static_assert(offsetof(DluEntry, port) == 18);

inline constexpr const char* kWorkFolderMapName = "WORKFOLDER_MAP";
inline constexpr std::size_t kWorkFolderMapSize = 260;  // path and its NUL
inline constexpr const char* kDluListName = "DLUMEM_LIST";
inline constexpr std::size_t kDluListEntries = 254;
inline constexpr std::size_t kDluListSize = kDluListEntries * sizeof(DluEntry);
static_assert(kDluListSize == 5080);

}  // namespace commonlib
