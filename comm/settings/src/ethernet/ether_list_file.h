// The installation's registry list file KELM_QorIpunit.dat in the
// communication settings folder. Every change is one replacement of the
// whole file under its lock, so a failed write keeps the old list and two
// dialogs never lose each other's entries.
#pragma once

#include <filesystem>
#include <vector>

#include "ethernet/ether_entry.h"

namespace commsetup {

inline constexpr const char* kEtherListName = "\\KELM_QorIpunit.dat";
inline constexpr int kErrListFileAccess = -11035;
inline constexpr int kErrListDiskFull = -11036;

std::filesystem::path ether_list_path();

// This computer's address as the Ethernet tasks take it ("" counts as 0).
std::uint32_t own_address();
// A new entry: the defaults, this computer's address, stamped now.
CEtherDataObj new_ether_entry();

struct EtherListRead {
  int code = 0;  // 0, or -11035 when a file that exists cannot be read
  std::vector<CEtherDataObj> entries;
};
EtherListRead read_ether_list();
// 0, -11035 or -11036 (disk full).
int write_ether_list(const std::vector<CEtherDataObj>& entries);
int append_ether_entry(const CEtherDataObj& entry);

}  // namespace commsetup
