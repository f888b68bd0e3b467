/*
 * Turns printer metrics into a page plan and, for each page, a list of positioned texts that the
 * view draws unchanged. plan_printout fixes how many entries fit a page and which pages to print.
 * layout_page takes that entries_per_page and one page number, and places the title, the page
 * number, the column captions and a four-line block per entry. Column positions come from the
 * widest printed text of each column, measured by the caller's TextWidth or else by byte count
 * times the average width. file_name_cell and argument_cell cut long values to the line_chars
 * count.
 */
#include "print/print_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/app_strings.h"
#include "document/win_exec_document.h"

namespace appstart {

namespace {

// In device units: subtracted from the printable width in line_chars and added to the left edge
// before any text.
constexpr int kMargin = 120;
constexpr int kLinesPerEntry = 4;  // three lines and a blank one

// Lengths are counted in bytes of the code-page text, the same unit line_chars' count is compared
// against.
int length(int string_id) { return static_cast<int>(std::strlen(app_string(string_id))); }

int file_label_length() {
  return std::max(length(strings::kFileNameCaption), length(strings::kArgumentCaption));
}

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  // snprintf cuts any result longer than 63 bytes to fit the buffer.
  char text[64];
  std::snprintf(text, sizeof text, pattern, args...);
  return text;
}

}  // namespace

PrintPlan plan_printout(const PrinterMetrics& metrics, std::optional<std::pair<int, int>> range) {
  PrintPlan plan;
  // A zero or negative text height would divide by zero, so it yields the empty plan: last_page 0,
  // and no page is printed.
  if (metrics.text_height <= 0) return plan;
  const int lines_per_page = metrics.vertical_resolution / metrics.text_height;
  // One block of lines is held back for the heading rows; e.g. 66 lines give 16 blocks, less one,
  // so 15 entries per page.
  plan.entries_per_page = std::max(0, lines_per_page / kLinesPerEntry - 1);
  if (plan.entries_per_page == 0) return plan;
  // Ceiling division, so a partly filled last page still counts; e.g. a count of 100 at 15 per
  // page gives 7 pages.
  plan.last_page = (kEntryCount + plan.entries_per_page - 1) / plan.entries_per_page;
  if (range) {
    // A start below 1 is raised to 1; an end of 0 or less keeps the full count, and a larger end
    // is clamped. A start past last_page leaves the page loop empty.
    plan.first_page = std::max(1, range->first);
    if (range->second >= 1) plan.last_page = std::min(plan.last_page, range->second);
  }
  return plan;
}

int line_chars(const PrinterMetrics& metrics) {
  if (metrics.average_width <= 0) return 0;
  // The printable width after the margin, in average characters, less ten; e.g. left 0, right
  // 4800, average 40: 4680 / 40 - 10 = 107.
  return (metrics.right - metrics.left - kMargin) / metrics.average_width - 10;
}

std::string file_name_cell(const std::string& name, int line_width) {
  const int label = length(strings::kFileNameCaption);
  // The name fits when label plus name stays two under the width, leaving room for the brackets.
  // Otherwise only its last width - label - 5 bytes are kept; e.g. width 107 and the 21-byte label
  // keep 81.
  if (label + static_cast<int>(name.size()) <= line_width - 2) return "[" + name + "]";
  const auto keep = static_cast<std::size_t>(std::max(0, line_width - label - 5));
  return "[..." + name.substr(name.size() - std::min(keep, name.size())) + "]";
}

std::string argument_cell(const std::string& argument, int line_width) {
  const int label = file_label_length();
  // Uses the wider of both labels, as the layout does for x1. A long argument keeps its first
  // bytes and ends in "...]".
  if (label + static_cast<int>(argument.size()) <= line_width - 2) return "[" + argument + "]";
  const auto keep = static_cast<std::size_t>(std::max(0, line_width - label - 5));
  return "[" + argument.substr(0, keep) + "...]";
}

std::vector<PrintText> layout_page(const PrinterMetrics& metrics, int page, int entries_per_page,
                                   std::span<const settingsfiles::WinExecRecord> entries,
                                   bool volka, const TextWidth& text_width) {
  std::vector<PrintText> texts;
  const int h = metrics.text_height;
  const int avg = metrics.average_width;
  const int x0 = metrics.left + kMargin;
  const int width = line_chars(metrics);
  // Without a measuring function, every byte counts as one average width, which matches the
  // byte-based count of line_chars.
  const auto printed_width = [&](std::string_view text) {
    if (text_width) return text_width(text);
    return static_cast<int>(text.size()) * avg;
  };
  // What a text takes on its line, its trailing blanks left out.
  const auto visible_width = [&](const std::string& text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? 0 : printed_width(std::string_view(text).substr(0, end + 1));
  };

  texts.push_back({x0, metrics.top, app_string(strings::kTitle)});
  const std::string page_text = format(app_string(strings::kPageNumber), page);
  // Right-aligned, so the page text ends one average width before the right edge.
  texts.push_back({metrics.right - printed_width(page_text) - avg, metrics.top, page_text});

  // The first line of each entry of the page, a cell a column; a cell left
  // empty prints nothing.
  enum Column { execute, number, trigger, volka_station, relay, event, comment, columns };
  struct FirstLine {
    int y;
    std::string cells[columns];
  };
  std::vector<FirstLine> lines;
  const int first = (page - 1) * entries_per_page;
  // Stops at the end of `entries`, so an empty span prints only the title, the page number and the
  // captions.
  for (int i = 0; i < entries_per_page && first + i < static_cast<int>(entries.size()); ++i) {
    const auto& entry = entries[first + i];
    // Entry i's first line lies at 3h, 7h, 11h and so on below the top (title at 0, captions at
    // 2h); its file name and argument follow at +h and +2h.
    FirstLine line{metrics.top + (4 * i + 3) * h, {}};
    line.cells[execute] = app_string(entry.execute != 0 ? strings::kYes : strings::kNo);
    line.cells[number] = format("%3d", first + i + 1);
    line.cells[trigger] = format(" %-5s", device_text(entry.trigger_kind, entry.trigger_number).c_str());
    if (volka) line.cells[volka_station] = format(" %2d", entry.station);
    if (entry.relay_flag == 1) {
      line.cells[relay] = format("%2d %-5s", entry.relay_station,
                                 device_text(entry.relay_kind, entry.relay_number).c_str());
    }
    if (entry.event_flag == 1) {
      line.cells[event] = format(" %-5s", device_text(kTriggerV, entry.event_number).c_str());
    }
    line.cells[comment] = "[" + field_text(entry.comment) + "]";
    lines.push_back(std::move(line));
  }

  // The captions at 2h, each three average characters after the widest of
  // the column before.
  int x[columns] = {};
  const int captions[columns] = {strings::kExecuteCaption, strings::kNumberCaption,
                                 strings::kTriggerCaption, strings::kVolkaCaption,
                                 strings::kRelayCaption,   strings::kEventCaption,
                                 strings::kCommentCaption};
  int next = x0;
  for (int column = execute; column < columns; ++column) {
    // Without VOLKA stations, this column gets no x and no caption; its cells stay empty, so
    // nothing is drawn at x 0.
    if (column == volka_station && !volka) continue;
    x[column] = next;
    int widest = visible_width(app_string(captions[column]));
    for (const FirstLine& line : lines) widest = std::max(widest, visible_width(line.cells[column]));
    // Trailing blanks are not measured, so padding from %-5s does not push the next column farther
    // right.
    next += widest + 3 * avg;
    texts.push_back({x[column], metrics.top + 2 * h, app_string(captions[column])});
  }
  // The file name and argument values share this x, one average width past the wider label.
  const int x1 = x0 +
                 std::max(visible_width(app_string(strings::kFileNameCaption)),
                          visible_width(app_string(strings::kArgumentCaption))) +
                 avg;

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const FirstLine& line = lines[i];
    for (int column = execute; column < columns; ++column) {
      if (!line.cells[column].empty()) texts.push_back({x[column], line.y, line.cells[column]});
    }
    // lines[i] was built from entries[first + i], so this is the same entry.
    const auto& entry = entries[static_cast<std::size_t>(first) + i];
    texts.push_back({x0, line.y + h, app_string(strings::kFileNameCaption)});
    texts.push_back({x1, line.y + h, file_name_cell(field_text(entry.program), width)});
    texts.push_back({x0, line.y + 2 * h, app_string(strings::kArgumentCaption)});
    texts.push_back({x1, line.y + 2 * h, argument_cell(field_text(entry.arguments), width)});
  }
  return texts;
}

}  // namespace appstart
