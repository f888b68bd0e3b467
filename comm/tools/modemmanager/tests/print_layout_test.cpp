// What the manager prints: the page count from the lines a page holds and
// the lines of the ports' page and of a destinations page.
#include <gtest/gtest.h>

#include <algorithm>

#include "book/properties_text.h"
#include "print/print_layout.h"

namespace {

using namespace modemmanager;

// Each row is checked against both functions. The rows follow pages = 1 + destinations rounded up
// to whole pages. For example, 60 lines hold 14 destinations, so 15 destinations take two
// destination pages after the ports page, 3 in all. With 0 destinations the ports page alone is
// printed.
TEST(PrintLayout, PageCount) {
  struct Case {
    int lines, destinations, per_page, pages;
  };
  const Case cases[] = {
      {60, 0, 14, 1},  {60, 14, 14, 2}, {60, 15, 14, 3}, {60, 29, 14, 4},
      {7, 5, 0, 0},    // a page too short for one destination prints nothing
      {8, 3, 1, 4},
  };
  for (const Case& c : cases) {
    // The streamed values name the row that failed.
    EXPECT_EQ(destinations_per_page(c.lines), c.per_page) << c.lines;
    EXPECT_EQ(page_count(c.lines, c.destinations), c.pages) << c.lines << " " << c.destinations;
  }
}

// Finds the first printed line with number n on the given side, or null when the page prints
// nothing there; the tests use the null to check blank lines.
const PrintLine* line_at(const std::vector<PrintLine>& lines, int n, bool right = false) {
  const auto it = std::find_if(lines.begin(), lines.end(), [&](const PrintLine& l) {
    return l.line == n && l.right_aligned == right;
  });
  return it == lines.end() ? nullptr : &*it;
}

// Port 1 is given dial mode 2 with its own prefix and initial command, and port 2 mode 0, so the
// ports page shows both kinds of block.
TEST(PrintLayout, PortsPageAndDestinationPages) {
  modem::PortBook ports;
  ports.port(1).dial_mode = 2;
  ports.port(1).dial_prefix = "ATX3DT";
  ports.port(1).initial_command = "ATZ";
  ports.port(2).dial_mode = 0;
  modem::DestinationList list;
  // Five destinations, titled T0 to T4 with numbers 00 to 04, each with a properties text that
  // begins with a blank.
  for (int i = 0; i < 5; ++i) list.append(modem::row_of(modem::entry_of({"T" + std::to_string(i), "0" + std::to_string(i), " 19200-7-2-E"})));
  const PrintSource source{&ports, &list};

  // Page 1 is the ports page, laid out here for 12 lines a page.
  const auto first = page_lines(1, 12, source);
  ASSERT_NE(line_at(first, 0, true), nullptr);
  EXPECT_EQ(line_at(first, 0, true)->text, "PAGE : 1");
  ASSERT_NE(line_at(first, 2), nullptr);
  EXPECT_NE(line_at(first, 2)->text.find("ATX3DT"), std::string::npos) << "mode 2 shows its prefix";
  EXPECT_NE(line_at(first, 3)->text.find("ATZ"), std::string::npos);
  EXPECT_NE(line_at(first, 4)->text.find("10"), std::string::npos);
  EXPECT_EQ(line_at(first, 5), nullptr) << "the fourth line of a block is empty";
  EXPECT_NE(line_at(first, 58), nullptr) << "fifteen ports";

  // 12 lines: two destinations a page; page 3 holds destinations 2 and 3.
  const auto third = page_lines(3, 12, source);
  ASSERT_NE(line_at(third, 3), nullptr);
  EXPECT_NE(line_at(third, 3)->text.find("T2"), std::string::npos);
  EXPECT_NE(line_at(third, 4)->text.find("02"), std::string::npos);
  EXPECT_NE(line_at(third, 5)->text.find(": 19200-7-2-E"), std::string::npos)
      << "the properties without their leading blank";
  EXPECT_NE(line_at(third, 7)->text.find("T3"), std::string::npos);
  EXPECT_EQ(line_at(page_lines(4, 12, source), 7), nullptr) << "the last page holds one";
}

}  // namespace
