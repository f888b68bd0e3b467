// The general-memory file store: named items kept in the PLC's general-
// purpose memory behind the directory of gene_mem_directory.h. Every
// operation reads the directory from the PLC, changes its copy and writes
// it back whole; the data move on the buffer workers of general_memory.h.
#pragma once

#include <cstdint>
#include <filesystem>

#include "plclink/records.h"
#include "platform/clock.h"

namespace plccmd {

// The clock the directory's date comes from (null: the local time).
using GeneMemClock = platform::LocalTime (*)();
void set_gene_mem_clock(GeneMemClock clock);

// Where a pack keeps the items while the store is rebuilt: a fresh owner-
// only folder "QORPACK-<date>-<time>[-n]" in the temporary folder, one
// file per item named "QOR<nn>_<the name's bytes in hexadecimal>.bin". A
// pack that fails after the store was emptied leaves the folder in place
// so that nothing is lost.
inline constexpr const char* kPackFolderPrefix = "QORPACK-";

int init_gene_mem(plclink::OpenRecord& open, int station);
int delete_gene_mem(plclink::OpenRecord& open, int station, const char* name);
int store_gene_mem_file(plclink::OpenRecord& open, int station, const char* name,
                        const std::filesystem::path& path);
int store_gene_mem_memory(plclink::OpenRecord& open, int station, const char* name,
                          const std::uint8_t* data, std::int32_t size);
int read_gene_mem_file(plclink::OpenRecord& open, int station, const char* name,
                       const std::filesystem::path& path);
int read_gene_mem_memory(plclink::OpenRecord& open, int station, const char* name,
                         std::uint8_t* buffer);
int pack_gene_mem(plclink::OpenRecord& open, int station);
int gene_mem_data_size(plclink::OpenRecord& open, int station, const char* name,
                       std::int32_t& size);

}  // namespace plccmd
