// The reader of stored LHA archives (the backup extractor's input): every
// entry it finds lies inside the archive.
#include <cstdlib>
#include <string_view>

#include "lha/stored_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view archive(reinterpret_cast<const char*>(data), size);
  const auto entries = lha::read_stored_entries(archive);
  if (!entries) return 0;
  for (const lha::StoredEntry& e : *entries) {
    if (e.offset > size || e.size > size - e.offset) std::abort();
    (void)lha::is_safe_entry_name(e.name);
    (void)lha::crc16(archive.substr(e.offset, e.size));
  }
  return 0;
}
