// The PLC capability table read from the installation's PLC table file.
#pragma once

#include <filesystem>
#include <span>

#include "plclink/blocks.h"

namespace plclink {

// Number of entries the file declares (ENTRYPLC of [PLC]; 1 without a file,
// and never fewer than 1).
int plc_table_entry_count(const std::filesystem::path& file);

// Fills `entries` from the file; missing sections and keys give the
// defaults (model code 64, no extended commands, every device area -1).
void read_plc_table(const std::filesystem::path& file, std::span<PlcInfoEntry> entries);

}  // namespace plclink
