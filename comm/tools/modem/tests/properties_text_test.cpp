// A destination as the list shows it: the properties text made from an
// entry and read back, the texts of a row as fields, and the list's sort,
// selection and scrolling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "book/destination_list.h"
#include "book/properties_text.h"

namespace {

using namespace modem;

// One row of the table, checked in both directions: the four codes an entry holds and the
// 12-character properties text they show as. From these rows, data code 0 is 8 and 1 is 7, stop
// code 0 is 1 and 1 is 2, and parity 0, 1 and 2 are N, O and E.
struct PropertiesCase {
  std::int16_t baud, data_code, parity, stop_code;
  std::string text;
};

// Lets gtest print a failing parameter as its quoted text instead of as raw bytes.
void PrintTo(const PropertiesCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class PropertiesTextTest : public ::testing::TestWithParam<PropertiesCase> {};

TEST_P(PropertiesTextTest, MadeAndReadBack) {
  const PropertiesCase& c = GetParam();
  // The made text starts from new_destination, so the fields not set here keep their defaults. The
  // read-back starts from a zeroed entry, so each code it checks can only have come from the text.
  DestinationEntry e = new_destination();
  e.baud_index = c.baud;
  e.data_length_code = c.data_code;
  e.parity = c.parity;
  e.stop_bit_code = c.stop_code;
  EXPECT_EQ(properties_text(e), c.text);
  DestinationEntry back{};
  read_properties_text(c.text, back);
  EXPECT_EQ(back.baud_index, c.baud);
  EXPECT_EQ(back.data_length_code, c.data_code);
  EXPECT_EQ(back.parity, c.parity);
  EXPECT_EQ(back.stop_bit_code, c.stop_code);
}

// Test names come from the baud index, so the rows must keep distinct baud values (3, 0, 7, 4, 6)
// for gtest's names to stay unique. A rate is padded on the left to six characters: 9600 shows as
// "  9600" and 115200 shows with no padding.
INSTANTIATE_TEST_SUITE_P(Lines, PropertiesTextTest,
                         ::testing::Values(PropertiesCase{3, 0, 0, 0, "  9600-8-1-N"},
                                           PropertiesCase{0, 1, 1, 1, "  1200-7-2-O"},
                                           PropertiesCase{7, 0, 2, 0, "115200-8-1-E"},
                                           PropertiesCase{4, 1, 2, 1, " 19200-7-2-E"},
                                           PropertiesCase{6, 0, 1, 0, " 57600-8-1-O"}),
                         [](const auto& info) { return "Baud" + std::to_string(info.param.baud); });

TEST(PropertiesText, OddTextsReadAsTheirDefaults) {
  struct Case {
    const char* text;
    std::int16_t baud, data_code, stop_code, parity;
  };
  // The fields here are ordered baud, data, stop, parity, which is not the order of
  // PropertiesCase. An unknown rate reads as index 0, while an empty text reads as index 3 (9600).
  // An unknown parity letter reads as 0 (N), and the other parts of that text are still read:
  // "2400" gives index 1, "7" gives 1 and "2" gives 1.
  const Case cases[] = {
      {"", 3, 0, 0, 0},               // an empty text: 9600-8-1-N
      {"  3333-8-1-N", 0, 0, 0, 0},   // a baud rate not in the table
      {"  2400-7-2-X", 1, 1, 1, 0},   // a parity letter other than O and E
  };
  for (const Case& c : cases) {
    DestinationEntry e{};
    read_properties_text(c.text, e);
    EXPECT_EQ(e.baud_index, c.baud) << c.text;
    EXPECT_EQ(e.data_length_code, c.data_code) << c.text;
    EXPECT_EQ(e.stop_bit_code, c.stop_code) << c.text;
    EXPECT_EQ(e.parity, c.parity) << c.text;
  }
  DestinationEntry odd = new_destination();
  odd.baud_index = 42;
  // Index 42 has no rate in the table, so it shows as the text of index 0.
  EXPECT_EQ(properties_text(odd), "  1200-8-1-N") << "an index outside the table shows as 1200";
  // The printed form has no left padding.
  EXPECT_EQ(printed_properties_text(new_destination()), "9600-8-1-N");
}

// The title field has 41 bytes before its NUL. The lead byte would fit as byte 41, but its trail
// byte would not, so the whole character is dropped and exactly the 40 'T's remain. The 14
// reserved bytes must stay zero.
TEST(PropertiesText, RowsFillTheFieldsAndNeverCutACharacter) {
  // 42 bytes: 40 ASCII and a two-byte character that no longer fits the
  // 41 bytes before the NUL.
  const std::string title = std::string(40, 'T') + "\x93\xfa";
  const DestinationEntry e = entry_of({title, "0123-456", "  4800-7-1-E"});
  EXPECT_EQ(std::string(e.title), std::string(40, 'T'));
  EXPECT_STREQ(e.number, "0123-456");
  EXPECT_EQ(e.baud_index, 2);
  const std::uint8_t zero[14] = {};
  EXPECT_EQ(std::memcmp(e.reserved, zero, sizeof zero), 0);
  EXPECT_EQ(row_of(e).properties, "  4800-7-1-E");
}

// Appends the rows in the order given and ignores append's result.
DestinationList list_of(std::initializer_list<DestinationRow> rows) {
  DestinationList list;
  for (const DestinationRow& r : rows) list.append(r);
  return list;
}

// select(2) picks the "a" row, which sorts to 0. By properties, a space (0x20) sorts below a
// digit, so "  1200" < "  9600" < " 19200", which gives the numbers 3, 1, 2.
TEST(DestinationList, SortsByEachColumnAsUnsignedBytes) {
  DestinationList list = list_of({{"b", "2", " 19200-8-1-N"},
                                  {"\x83\x41", "3", "  1200-8-1-N"},  // a katakana title
                                  {"a", "1", "  9600-8-1-N"}});
  list.select(2);
  list.sort_by(ListColumn::title);
  EXPECT_EQ(list.row(0).title, "a");
  EXPECT_EQ(list.row(2).title, "\x83\x41") << "bytes above 127 sort after ASCII";
  EXPECT_EQ(list.selected(), 0) << "the selection stays with its row";
  list.sort_by(ListColumn::properties);
  EXPECT_EQ(list.row(0).number, "3");
  EXPECT_EQ(list.row(1).number, "1");
  EXPECT_EQ(list.row(2).number, "2");
  list.sort_by(ListColumn::number);
  EXPECT_EQ(list.row(0).number, "1");
}

// The sort is stable and compares only the first 49 bytes. long_a and long_b are equal in those
// bytes and keep their order 1, 2. "same" sorts before them because 's' < 'x'.
TEST(DestinationList, EqualTextsKeepTheirOrderAndOnly49BytesCount) {
  const std::string long_a = std::string(49, 'x') + "b";
  const std::string long_b = std::string(49, 'x') + "a";
  DestinationList list = list_of({{long_a, "1", ""}, {long_b, "2", ""}, {"same", "3", ""}, {"same", "4", ""}});
  list.sort_by(ListColumn::title);
  EXPECT_EQ(list.row(0).number, "3");
  EXPECT_EQ(list.row(1).number, "4");
  EXPECT_EQ(list.row(2).number, "1") << "texts equal in their first 49 bytes";
  EXPECT_EQ(list.row(3).number, "2");
}

// select(5000) on 30 rows is expected to leave row 0 selected. For row 25 the top row is 21, which
// lies among the last ten rows. With a single row, no top row is given.
TEST(DestinationList, SelectionAndScrolling) {
  DestinationList list;
  list.select(3);
  EXPECT_FALSE(list.selected()) << "nothing to select in an empty list";
  for (int i = 0; i < 30; ++i) list.append({std::to_string(i), "1", ""});
  list.select(5000);
  EXPECT_EQ(list.selected(), 0);
  EXPECT_EQ(list.top_row_for(0), 0);
  EXPECT_EQ(list.top_row_for(12), 11);
  EXPECT_EQ(list.top_row_for(25), 21) << "one of the last ten rows";
  DestinationList few = list_of({{"a", "1", ""}});
  EXPECT_FALSE(few.top_row_for(0));

  // Removing row 4, which lies above the selection, moves the selection from 10 to 9. Removing the
  // selected row clears the selection.
  list.select(10);
  list.remove(4);
  EXPECT_EQ(list.selected(), 9);
  list.remove(9);
  EXPECT_FALSE(list.selected());
  DestinationList full;
  // Exactly kMaxDestinations appends succeed and the next one is refused.
  for (int i = 0; i < kMaxDestinations; ++i) ASSERT_TRUE(full.append({"t", "1", ""}));
  EXPECT_FALSE(full.append({"t", "1", ""}));
}

}  // namespace
