// The reader of stored LHA archives (the backup extractor's input): every
// entry it finds lies inside the archive. The input is also taken as a
// whole self-extracting program: the archive its trailer names lies inside
// it.
#include <cstdlib>
#include <string_view>

#include "lha/stored_reader.h"
#include "self_extract.h"

namespace {

void read_archive(std::string_view archive) {
  const std::size_t size = archive.size();
  const auto entries = lha::read_stored_entries(archive);
  if (!entries) return;
  for (const lha::StoredEntry& e : *entries) {
    if (e.offset > size || e.size > size - e.offset) std::abort();
    (void)lha::is_safe_entry_name(e.name);
    (void)lha::crc16(archive.substr(e.offset, e.size));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  read_archive(input);
  std::uint64_t offset = 0, length = 0;
  if (size >= backuptool::kTrailerSize &&
      backuptool::archive_span(input.substr(size - backuptool::kTrailerSize), size, offset, length)) {
    if (offset > size || length > size - offset) std::abort();
    read_archive(input.substr(offset, length));
  }
  return 0;
}
