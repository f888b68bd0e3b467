// Exports of the general-memory file store.
#include "plccmd/gene_mem.h"

#include "gene_mem/gene_mem_store.h"
#include "plclink/codes.h"

using namespace plccmd;

PLCCMD_API std::int32_t QorInitGeneMem(OpenRecord* open, std::int16_t station) {
  // Each export refuses a null record with kErrBadArgument and then hands on to its store function
  // with the station as given.
  if (open == nullptr) return plclink::kErrBadArgument;
  return init_gene_mem(*open, station);
}

PLCCMD_API std::int32_t QorDeleteGeneMem(OpenRecord* open, std::int16_t station,
                                         const char* name) {
  if (open == nullptr) return plclink::kErrBadArgument;
  // The name is handed on without a check here.
  return delete_gene_mem(*open, station, name);
}

PLCCMD_API std::int32_t QorWriteGeneMemFile(OpenRecord* open, std::int16_t station,
                                            const char* name, const char* path) {
  // The file variants also refuse a null path, because the transfer depends on it.
  if (open == nullptr || path == nullptr) return plclink::kErrBadArgument;
  return store_gene_mem_file(*open, station, name, path);
}

PLCCMD_API std::int32_t QorReadGeneMemFile(OpenRecord* open, std::int16_t station,
                                           const char* name, const char* path) {
  if (open == nullptr || path == nullptr) return plclink::kErrBadArgument;
  return read_gene_mem_file(*open, station, name, path);
}

PLCCMD_API std::int32_t QorWriteGeneMemMemory(OpenRecord* open, std::int16_t station,
                                              const char* name, const std::uint8_t* data,
                                              std::int32_t size) {
  if (open == nullptr) return plclink::kErrBadArgument;
  // The data pointer and size are handed on as given.
  return store_gene_mem_memory(*open, station, name, data, size);
}

PLCCMD_API std::int32_t QorReadGeneMemMemory(OpenRecord* open, std::int16_t station,
                                             const char* name, std::uint8_t* buffer) {
  if (open == nullptr) return plclink::kErrBadArgument;
  // The buffer is handed on as given; its size is the caller's to provide.
  return read_gene_mem_memory(*open, station, name, buffer);
}

PLCCMD_API std::int32_t QorDefragmentGeneMem(OpenRecord* open, std::int16_t station) {
  if (open == nullptr) return plclink::kErrBadArgument;
  // Defragmenting is done by pack_gene_mem.
  return pack_gene_mem(*open, station);
}

PLCCMD_API std::int32_t QorGetGeneMemDataSize(OpenRecord* open, std::int16_t station,
                                              const char* name, std::int32_t* size) {
  if (open == nullptr || size == nullptr) return plclink::kErrBadArgument;
  // The size goes out through a reference to the caller's variable, so a null pointer is refused
  // first.
  return gene_mem_data_size(*open, station, name, *size);
}
