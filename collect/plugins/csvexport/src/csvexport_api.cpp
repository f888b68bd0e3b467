// The flat entry of the CSV export.
#include <exception>

#include "csvexport/csv_file_out.h"
#include "export/csv_file_out.h"
#include "platform/folders.h"

namespace {

// The folder this library was loaded from: its resource file lies there.
std::filesystem::path library_folder() {
  static const int anchor = 0;
  return platform::module_path(&anchor).parent_path();
}

}  // namespace

CSVEXPORT_API int CSV_FileOut(std::uint32_t owner, short kind, short count, void* records,
                              void* records2) {
  try {
    return csvexport::export_csv({owner, kind, count, records, records2}, library_folder());
  } catch (...) {
    return kCsvFileOutFailed;
  }
}
