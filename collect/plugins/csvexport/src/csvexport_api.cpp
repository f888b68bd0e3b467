// The flat entry of the CSV export.
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "csvexport/csv_file_out.h"
#include "export/csv_file_out.h"
#include "platform/folders.h"

namespace {

// The folder this library was loaded from: its resource file lies there.
std::filesystem::path library_folder() {
  // The address of a static local in this library lets platform::module_path find the library's
  // own file.
  static const int anchor = 0;
  return platform::module_path(&anchor).parent_path();
}

}  // namespace

CSVEXPORT_API int CSV_FileOut(std::uint32_t owner, short kind, short count, void* records,
                              void* records2) {
  // Every exception is caught here, so none crosses the flat entry; each one becomes
  // kCsvFileOutFailed with a reason set.
  try {
    return csvexport::export_csv({owner, kind, count, records, records2}, library_folder());
  } catch (const std::bad_alloc&) {
    csvexport::set_last_failure("memory could not be obtained");
    return kCsvFileOutFailed;
  } catch (...) {
    csvexport::set_last_failure("an unexpected failure of the CSV export");
    return kCsvFileOutFailed;
  }
}

CSVEXPORT_API int CSV_FileOutError(char* text, int size) {
  const std::string& reason = csvexport::last_failure();
  if (text != nullptr && size > 0) {
    const std::size_t kept = std::min(reason.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(text, reason.data(), kept);
    text[kept] = '\0';
  }
  // The full length is returned even when the text is cut. With a 40-byte reason and size 16, 15
  // bytes and a NUL are copied and 40 is returned.
  return static_cast<int>(reason.size());
}
