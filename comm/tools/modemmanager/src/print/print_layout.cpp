#include "print/print_layout.h"

#include "book/properties_text.h"
#include "port/dial_text.h"
#include "texts/manager_texts.h"

namespace modemmanager {
namespace {

constexpr int kLinesPerBlock = 4;
constexpr int kFirstPortLine = 2;
constexpr int kFirstDestinationLine = 3;
constexpr const char* kGap = "    ";

std::string dial_mode_text(const modem::ModemPortSettings& port) {
  switch (port.dial_mode) {
    case modem::kDialPulse: return text(kStrPrintPulse);
    case modem::kDialTone: return text(kStrPrintTone);
    default: return port.dial_prefix;
  }
}

}  // namespace

// One block is held back for the header lines: 60 lines give 60 / 4 - 1 = 14 destinations, and
// fewer than 8 lines give zero or less.
int destinations_per_page(int lines) { return lines / kLinesPerBlock - 1; }

int page_count(int lines, int destinations) {
  const int per_page = destinations_per_page(lines);
  if (per_page <= 0) return 0;
  // Ceiling division plus the ports' page: 30 destinations at 14 a page give (30 + 13) / 14 = 3,
  // plus 1 = 4 pages; no destinations still give 1 page.
  return (destinations + per_page - 1) / per_page + 1;
}

std::vector<PrintLine> page_lines(int page, int lines, const PrintSource& source) {
  std::vector<PrintLine> out;
  out.push_back({0, false, text(kStrProgramTitle)});
  out.push_back({0, true, modem::format_text(text(kStrPrintPage), page)});
  if (page == 1 && source.ports != nullptr) {
    for (int n = 1; n <= modem::kComPorts; ++n) {
      const modem::ModemPortSettings& port = source.ports->port(n);
      const int line = kFirstPortLine + (n - 1) * kLinesPerBlock;
      out.push_back({line, false,
                     text(kStrPrintComPort) + std::to_string(n) + kGap + text(kStrPrintDialMode) +
                         dial_mode_text(port)});
      out.push_back({line + 1, false, text(kStrPrintInitialCommand) + port.initial_command});
      out.push_back({line + 2, false,
                     text(kStrPrintPlcTimeout) + std::to_string(port.plc_timeout) + kGap +
                         text(kStrPrintLineTimeout) + std::to_string(port.line_timeout)});
    }
    return out;
  }
  const int per_page = destinations_per_page(lines);
  // Page 1 without a port book also ends here, with only the title and the page number.
  if (page < 2 || per_page <= 0 || source.list == nullptr) return out;
  // Page 2 starts at destination 0 and page 3 at per_page; the loop stops at the list's end, so
  // the last page may be partly filled.
  const int first = (page - 2) * per_page;
  for (int i = first; i < first + per_page && i < source.list->count(); ++i) {
    const modem::DestinationRow& row = source.list->row(i);
    const int line = kFirstDestinationLine + (i - first) * kLinesPerBlock;
    out.push_back({line, false, text(kStrPrintTitle) + row.title});
    out.push_back({line + 1, false, text(kStrPrintNumber) + row.number});
    out.push_back({line + 2, false,
                   text(kStrPrintProperties) + modem::printed_properties_text(modem::entry_of(row))});
  }
  return out;
}

}  // namespace modemmanager
