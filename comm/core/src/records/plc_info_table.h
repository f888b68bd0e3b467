// The PLC capability table read from the installation's PLC table file.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "plclink/blocks.h"

namespace plclink {

// Model codes are one byte: a table has room for each of them once.
inline constexpr int kPlcTableMaxEntries = 256;

// The entries of the table that `text` (the bytes of the file) declares:
// ENTRYPLC of [PLC], at least 1 and at most 256, each filled from its
// section; missing sections and keys give the defaults (model code 64, no
// extended commands, every device area -1).
std::vector<PlcInfoEntry> parse_plc_table(std::string_view text);

// The table of the file, read once; one entry of defaults without a file.
std::vector<PlcInfoEntry> read_plc_table(const std::filesystem::path& file);

}  // namespace plclink
