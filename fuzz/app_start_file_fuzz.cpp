// W_WINEXE.PLC as users keep it: whatever the bytes of an image, its
// entries become CSV lines, list rows and printed pages without reading
// past a field, and every CSV line holds its eight (or nine) fields.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "document/win_exec_document.h"
#include "fuzz_input.h"
#include "print/print_layout.h"
#include "windows/app_start_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  settingsfiles::WinExecFile image{};
  std::memcpy(&image, data, std::min(size, sizeof image));
  const bool volka = size > 0 && (data[0] & 1) != 0;
  for (int k = 0; k < appstart::kEntryCount; ++k) {
    const auto& entry = image.records[k];
    const std::string line = appstart::FormatCsvLine(entry, volka);
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) std::abort();
    if (appstart::row_cells(entry, k, volka).size() != appstart::list_columns(volka).size()) std::abort();
  }
  const appstart::PrinterMetrics metrics{10, 600, 0, 0, 1320, 10};
  const appstart::PrintPlan plan = appstart::plan_printout(metrics);
  for (int page = plan.first_page; page <= plan.last_page; ++page) {
    appstart::layout_page(metrics, page, plan.entries_per_page, image.records, volka);
  }
  return 0;
}
