// The printout of the application starts as a function of the printer's
// metrics: which pages there are and what stands where on each. The view
// only draws the texts it is given.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settingsfiles/event_files.h"

namespace appstart {

// In the printer's device units; `left`, `top` and `right` bound the
// printable rectangle.
struct PrinterMetrics {
  int text_height = 0;
  int vertical_resolution = 0;
  int left = 0;
  int top = 0;
  int right = 0;
  int average_width = 0;
};

// How wide a text (in the code page) prints in the printer's font; unset,
// every byte is the average width wide.
using TextWidth = std::function<int(std::string_view)>;

struct PrintPlan {
  int entries_per_page = 0;  // lines per page / 4 - 1
  int first_page = 1;
  int last_page = 0;         // 0: nothing to print
};

// The pages to print; a page range chosen in the print dialog starts at
// its first page and bounds the count by its last.
PrintPlan plan_printout(const PrinterMetrics& metrics,
                        std::optional<std::pair<int, int>> range = std::nullopt);

struct PrintText {
  int x = 0;
  int y = 0;
  std::string text;
  bool operator==(const PrintText&) const = default;
};

// Everything on page `page` (from 1): the title, the page number, the
// captions and three lines for each entry of the page. Places come from the
// printed widths of the texts: a column starts three average characters
// after the widest of the column before (its caption or a cell under it,
// trailing blanks not counted), and the file name and argument one
// average character after the wider of their labels, so that with a
// proportional font no text runs into the next.
std::vector<PrintText> layout_page(const PrinterMetrics& metrics, int page, int entries_per_page,
                                   std::span<const settingsfiles::WinExecRecord> entries,
                                   bool volka, const TextWidth& text_width = {});

// The characters a line holds.
int line_chars(const PrinterMetrics& metrics);
// The bracketed file name and argument of an entry's second and third
// lines: a long name keeps its end, a long argument its start.
std::string file_name_cell(const std::string& name, int line_width);
std::string argument_cell(const std::string& argument, int line_width);

}  // namespace appstart
