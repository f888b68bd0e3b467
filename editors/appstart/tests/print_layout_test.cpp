// The printout's layout from the printer's metrics: pages, captions, the
// three lines of an entry, the cut of long names and arguments, and no
// text running into the next with a proportional font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "document/win_exec_document.h"
#include "platform/text.h"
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

// A lead byte of a double-byte character of the code page.
bool double_byte_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Fonts as a printer measures them (device units, 8 the average
// character): a proportional Latin one, whose capitals and digits are wider
// than the average, and a Japanese one, whose full-width characters are
// twice its half-width ones.
int latin_width(std::string_view text) {
  int w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (double_byte_lead(c) && i + 1 < text.size()) {
      w += 16;
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      w += 13;
    } else if (c >= '0' && c <= '9') {
      w += 9;
    } else if (c == ' ' || c == '.' || c == ':' || c == 'i' || c == 'l') {
      w += 4;
    } else {
      w += 8;
    }
  }
  return w;
}
int japanese_width(std::string_view text) {
  int w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (double_byte_lead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      w += 18;
      ++i;
    } else {
      w += 9;
    }
  }
  return w;
}

// 100 entries as a user fills them: stations up to 64, long devices,
// Japanese comments, programs and arguments.
std::vector<settingsfiles::WinExecRecord> filled_entries() {
  std::vector<settingsfiles::WinExecRecord> entries;
  for (int k = 0; k < 100; ++k) {
    auto e = settingsfiles::default_win_exec_record();
    e.execute = k % 2;
    e.station = static_cast<std::int16_t>((k + 5) % 64 + 1);
    e.trigger_kind = k % 3 == 0 ? kTriggerV : kTriggerM;
    e.trigger_number = static_cast<std::int16_t>(7900 + k);
    e.relay_flag = k % 5 == 4 ? 0 : 1;
    e.relay_station = static_cast<std::int16_t>(64 - k % 10);
    e.relay_number = static_cast<std::int16_t>(1900 + k);
    e.event_flag = k % 7 == 6 ? 0 : 1;
    e.event_number = static_cast<std::int16_t>(900 + k);
    set_field_text(e.program, platform::utf8_to_cp932_lossy("C:\\制御\\ポンプ起動" + std::to_string(k) + ".exe"));
    set_field_text(e.arguments, platform::utf8_to_cp932_lossy("/起動 /番号=" + std::to_string(k)));
    set_field_text(e.comment, platform::utf8_to_cp932_lossy("第" + std::to_string(k) + "ポンプ WWW"));
    entries.push_back(e);
  }
  return entries;
}

TEST(PrintLayout, NoTextRunsIntoTheNextWithAProportionalFontInEitherLanguage) {
  const auto entries = filled_entries();
  const struct Font {
    const char* name;
    int (*width)(std::string_view);
  } fonts[] = {{"Latin", latin_width}, {"Japanese", japanese_width}};
  for (const Font& font : fonts) {
    for (const bool volka : {false, true}) {
      SCOPED_TRACE(std::string(font.name) + (volka ? ", VOLKA" : ""));
      const PrinterMetrics metrics{10, 600, 0, 0, 1600, 8};
      const PrintPlan plan = plan_printout(metrics);
      ASSERT_EQ(plan.last_page, 8);
      for (int page = 1; page <= plan.last_page; ++page) {
        // The printed lines, each its texts from left to right; a text
        // takes what it prints, its trailing blanks left out.
        std::map<int, std::vector<PrintText>> lines;
        for (const PrintText& t :
             layout_page(metrics, page, plan.entries_per_page, entries, volka, font.width))
          lines[t.y].push_back(t);
        ASSERT_EQ(lines.size(), 2 + 3 * static_cast<std::size_t>(page < 8 ? 14 : 2)) << page;
        for (auto& [y, texts] : lines) {
          std::sort(texts.begin(), texts.end(),
                    [](const PrintText& a, const PrintText& b) { return a.x < b.x; });
          for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string& text = texts[i].text;
            const int end = texts[i].x + font.width(text.substr(0, text.find_last_not_of(' ') + 1));
            EXPECT_GE(texts[i].x, 0) << text;
            EXPECT_LE(end, 1600) << "page " << page << ": \"" << text << "\" runs off the page";
            if (i + 1 < texts.size()) {
              EXPECT_LT(end, texts[i + 1].x) << "page " << page << ": \"" << text
                                             << "\" runs into \"" << texts[i + 1].text << "\"";
            }
          }
        }
      }
    }
  }
}

TEST(PrintLayout, CellsStandUnderTheirCaptionsAndTheValuesBesideTheirLabels) {
  const auto entries = filled_entries();
  const PrinterMetrics metrics{10, 600, 0, 0, 1600, 8};
  const auto texts = layout_page(metrics, 1, 14, entries, true, latin_width);
  // Entry 2 (its first line at 7h): an M trigger, a relay on station 63,
  // an event.
  const auto cell = [](const char* pattern, const std::string& text) {
    char out[32];
    std::snprintf(out, sizeof out, pattern, text.c_str());
    return std::string(out);
  };
  struct Cell {
    const char* caption;
    std::string cell;
  } cells[] = {{"Execute", "Yes"},
               {"No.", "  2"},
               {"Trigger", cell(" %-5s", device_text(kTriggerM, 7901))},
               {"VOLKA", "  7"},
               {"Relay", cell("63 %-5s", device_text(entries[1].relay_kind, 1901))},
               {"Event", cell(" %-5s", device_text(kTriggerV, 901))}};
  for (const Cell& c : cells) {
    ASSERT_NE(find(texts, c.caption), nullptr) << c.caption;
    const auto it = std::find_if(texts.begin(), texts.end(), [&](const PrintText& t) {
      return t.text == c.cell && t.y == 70;
    });
    ASSERT_NE(it, texts.end()) << c.cell;
    EXPECT_EQ(it->x, find(texts, c.caption)->x) << c.caption;
  }
  const PrintText* label = find(texts, "Application File Name");
  ASSERT_NE(label, nullptr);
  const auto value = std::find_if(texts.begin(), texts.end(), [&](const PrintText& t) {
    return t.y == label->y && t.text.front() == '[';
  });
  ASSERT_NE(value, texts.end());
  EXPECT_EQ(value->x, label->x + latin_width("Application File Name") + 8) << "one average character apart";
}

}  // namespace
