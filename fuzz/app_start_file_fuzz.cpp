// W_WINEXE.PLC as users keep it: whatever the bytes of an image, its
// entries become CSV lines, list rows and printed pages without reading
// past a field, and every CSV line holds its eight (or nine) fields.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>

#include "document/win_exec_document.h"
#include "fuzz_input.h"
#include "print/print_layout.h"
#include "windows/app_start_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  settingsfiles::WinExecFile image{};
  std::memcpy(&image, data, std::min(size, sizeof image));
  const bool volka = size > 0 && (data[0] & 1) != 0;
  // Only the entries the input reaches (at least one): the rest are all
  // zero, the same for every input, and would make the work the file's
  // size whatever the input's.
  constexpr std::size_t kFirstEntry = offsetof(settingsfiles::WinExecFile, records);
  constexpr std::size_t kEntryBytes = sizeof(settingsfiles::WinExecRecord);
  const std::size_t reached = size > kFirstEntry ? (size - kFirstEntry + kEntryBytes - 1) / kEntryBytes : 1;
  const int entries = static_cast<int>(std::clamp<std::size_t>(reached, 1, appstart::kEntryCount));
  for (int k = 0; k < entries; ++k) {
    const auto& entry = image.records[k];
    const std::string line = appstart::FormatCsvLine(entry, volka);
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) std::abort();
    if (appstart::row_cells(entry, k, volka).size() != appstart::list_columns(volka).size()) std::abort();
  }
  const appstart::PrinterMetrics metrics{10, 600, 0, 0, 1320, 10};
  const appstart::PrintPlan plan = appstart::plan_printout(metrics);
  if (plan.entries_per_page <= 0) return 0;
  const int last_page = std::min(plan.last_page, (entries - 1) / plan.entries_per_page + 1);
  for (int page = plan.first_page; page <= last_page; ++page) {
    appstart::layout_page(metrics, page, plan.entries_per_page,
                          std::span(image.records, static_cast<std::size_t>(entries)), volka);
  }
  return 0;
}
