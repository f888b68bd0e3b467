// The printout's layout from the printer's metrics: pages, captions, the
// three lines of an entry and the cut of long names and arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "document/win_exec_document.h"
#include "print/print_layout.h"
#include "settingsfiles/default_files.h"

namespace {

using namespace appstart;

// A page of 600 device units at 10 units a line: 60 lines, 14 entries.
constexpr PrinterMetrics kPage{10, 600, 0, 0, 1320, 10};

std::vector<settingsfiles::WinExecRecord> default_entries() {
  return std::vector(100, settingsfiles::default_win_exec_record());
}

const PrintText* find(const std::vector<PrintText>& texts, const std::string& text) {
  auto it = std::find_if(texts.begin(), texts.end(), [&](const PrintText& t) { return t.text == text; });
  return it == texts.end() ? nullptr : &*it;
}

TEST(PrintPlan, PagesFollowTheLinesAPageHoldsAndAChosenRange) {
  struct Case {
    int height, resolution;
    std::optional<std::pair<int, int>> range;
    int per_page, first, last;
  } cases[] = {
      {10, 600, {}, 14, 1, 8},       // 60 lines: 14 entries, 7 full pages and 2 entries
      {10, 4000, {}, 99, 1, 2},      // 400 lines
      {10, 4040, {}, 100, 1, 1},     // 404 lines: all on one page
      {10, 79, {}, 0, 1, 0},         // 7 lines hold no entry
      {0, 600, {}, 0, 1, 0},         // no font height
      {10, 600, std::pair{3, 5}, 14, 3, 5},
      {10, 600, std::pair{2, 99}, 14, 2, 8},
  };
  for (const auto& c : cases) {
    const PrinterMetrics metrics{c.height, c.resolution, 0, 0, 1000, 10};
    const PrintPlan plan = plan_printout(metrics, c.range);
    EXPECT_EQ(plan.entries_per_page, c.per_page) << c.resolution;
    EXPECT_EQ(plan.first_page, c.first) << c.resolution;
    EXPECT_EQ(plan.last_page, c.last) << c.resolution;
  }
}

TEST(PrintLayout, ALongFileNameKeepsItsEndAndALongArgumentItsStart) {
  // 1320 units less the margin of 120, at 10 a character, less 10: 110.
  ASSERT_EQ(line_chars(kPage), 110);
  const std::string long_text = std::string(80, 'a') + std::string(10, 'z');
  struct Case {
    std::string text;
    std::string name_cell, argument_cell;
  } cases[] = {
      {"", "[]", "[]"},
      {"prog.exe", "[prog.exe]", "[prog.exe]"},
      // 21 + 87 = 108 = W - 2 still fits.
      {std::string(87, 'b'), "[" + std::string(87, 'b') + "]", "[" + std::string(87, 'b') + "]"},
      // One more: W - 21 - 5 = 84 characters are kept.
      {std::string(88, 'b'), "[..." + std::string(84, 'b') + "]", "[" + std::string(84, 'b') + "...]"},
      {long_text, "[..." + long_text.substr(6) + "]", "[" + long_text.substr(0, 84) + "...]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_name_cell(c.text, 110), c.name_cell) << c.text;
    EXPECT_EQ(argument_cell(c.text, 110), c.argument_cell) << c.text;
  }
}

TEST(PrintLayout, CaptionsStandThreeCharactersApartAndVolkaOnlyWithTheFlag) {
  const auto entries = default_entries();
  const auto plain = layout_page(kPage, 1, 14, entries, false);
  const auto volka = layout_page(kPage, 1, 14, entries, true);
  EXPECT_EQ(*find(plain, "Application Startup"), (PrintText{120, 0, "Application Startup"}));
  EXPECT_EQ(*find(plain, "PAGE : 1"), (PrintText{1320 - 9 * 10, 0, "PAGE : 1"}));
  // Execute at 120, No. 10 characters on, Trigger 6 on, Relay 10 on ...
  EXPECT_EQ(find(plain, "Execute")->x, 120);
  EXPECT_EQ(find(plain, "No.")->x, 220);
  EXPECT_EQ(find(plain, "Trigger")->x, 280);
  EXPECT_EQ(find(plain, "Relay")->x, 380);
  EXPECT_EQ(find(plain, "Event")->x, 460);
  EXPECT_EQ(find(plain, "Comment")->x, 540);
  EXPECT_EQ(find(plain, "Comment")->y, 20);
  EXPECT_EQ(find(plain, "VOLKA"), nullptr);
  EXPECT_EQ(find(volka, "VOLKA")->x, 380);
  EXPECT_EQ(find(volka, "Relay")->x, 460);
  EXPECT_NE(find(volka, "  1"), nullptr);
  // The first entry's three lines at 3h, 4h and 5h.
  EXPECT_EQ(*find(plain, " M0   "), (PrintText{280, 30, " M0   "}));
  EXPECT_EQ(*find(plain, " 1 R0   "), (PrintText{380, 30, " 1 R0   "}));
  EXPECT_EQ(find(plain, "Application File Name")->y, 40);
  EXPECT_EQ(find(plain, "Argument")->y, 50);
}

TEST(PrintLayout, TheLastPageHoldsTheRestAndNothingBeyondEntry100) {
  const auto entries = default_entries();
  auto numbers = [](const std::vector<PrintText>& texts) {
    std::vector<std::string> found;
    for (const auto& t : texts) {
      if (t.text.size() == 3 && t.text.find_first_not_of(" 0123456789") == std::string::npos) {
        found.push_back(t.text);
      }
    }
    return found;
  };
  const auto last = layout_page(kPage, 8, 14, entries, false);
  EXPECT_EQ(numbers(last), (std::vector<std::string>{" 99", "100"}));
  EXPECT_EQ(numbers(layout_page(kPage, 1, 14, entries, false)).size(), 14u);
  EXPECT_TRUE(numbers(layout_page(kPage, 9, 14, entries, false)).empty());
}

}  // namespace
