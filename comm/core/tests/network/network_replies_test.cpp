// Decoding the network replies without a process: tables, their numbering,
// byte fields, the link status and the parts of the link information.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "network/network_replies.h"
#include "plclink/codes.h"

namespace {

using namespace plclink;

// Appends "**\r", the ending of a complete reply; a part with more to come ends "**&\r" instead,
// as the two-part link case shows.
std::string stored(const std::string& text) { return text + "**\r"; }

// The expected fields of one decoded unit, compared one by one with table->units[i].
struct Unit {
  int kind;
  int value;
  int second;
};

TEST(NetworkReplies, TablesDecodeOnlyTheUnitsTheReplyCarries) {
  struct Case {
    const char* name;
    std::string reply;
    NetworkTableForm form;
    bool ok;
    int first_header;
    int reported;
    int header;
    std::vector<Unit> units;
  };
  // 200 ones are enough for 40 five-character units, so the extended read length, not the reply,
  // decides how many units decode.
  const std::string forty(40 * 5, '1');
  // A plain unit is three characters, a kind digit and a two-digit hex value, so "21F" gives kind
  // 2 and value 0x1F. An extended unit is five characters: kind, a two-digit second, then the
  // value, so "08501" gives {0, 1, 0x85}. A trailing partial unit such as "80" is dropped, but a
  // non-hex character fails the whole table.
  const Case cases[] = {
      {"plain", stored("$34" "04" "5A" "001" "802" "21F" "003"), NetworkTableForm::plain, true, 0,
       4, 0x5A, {{0, 1, 0}, {8, 2, 0}, {2, 0x1F, 0}, {0, 3, 0}}},
      {"plain, none", stored("$34" "00" "07"), NetworkTableForm::plain, true, 0, 0, 7, {}},
      // A count above what follows: only the units that are there.
      {"plain, short", stored("$34" "05" "00" "001" "80"), NetworkTableForm::plain, true, 0, 5, 0,
       {{0, 1, 0}}},
      {"plain, count below the units", stored("$34" "01" "00" "001" "802"), NetworkTableForm::plain,
       true, 0, 1, 0, {{0, 1, 0}}},
      {"plain, garbled unit", stored("$34" "01" "00" "0G1"), NetworkTableForm::plain, false, 0, 0,
       0, {}},
      {"plain, no header", stored("$34" "01"), NetworkTableForm::plain, false, 0, 0, 0, {}},
      // The first header is the echoed sub-code.
      {"extended", stored("$EX003405" "02" "33" "08501" "80002"), NetworkTableForm::extended,
       true, 5, 2, 0x33, {{0, 1, 0x85}, {8, 2, 0}}},
      // The extended forms read 120 characters: 21 units after the header.
      {"extended, long", stored("$EX003400" "28" "00" + forty), NetworkTableForm::extended,
       true, 0, 0x28, 0, std::vector<Unit>(21, {1, 0x11, 0x11})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto table = decode_network_table(c.reply, c.form);
    ASSERT_EQ(table.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(table->first_header, c.first_header);
    EXPECT_EQ(table->reported_count, c.reported);
    EXPECT_EQ(table->header, c.header);
    // In every case here count is the smaller of the reported count and the units present: "05"
    // over one unit gives 1, and "01" over two units also gives 1.
    ASSERT_EQ(table->count, static_cast<int>(c.units.size()));
    for (std::size_t i = 0; i < c.units.size(); ++i) {
      EXPECT_EQ(table->units[i].kind, c.units[i].kind) << i;
      EXPECT_EQ(table->units[i].value, c.units[i].value) << i;
      EXPECT_EQ(table->units[i].second, c.units[i].second) << i;
    }
  }
}

TEST(NetworkReplies, UnitsAreNumberedOverAllKindsButEightAndWithinKindsZeroAndTwo) {
  const std::vector<NetworkUnitFields> units = {{0, 0, 0}, {8, 0, 0}, {2, 0, 0}, {0, 0, 0},
                                                {5, 0, 0}, {2, 0, 0}};
  // Kind 8 is left out of the running number and gets 0 itself, so the kind-0 unit at position 3
  // is number 3, not 4.
  const std::vector<int> sequence = {1, 0, 2, 3, 4, 5};
  // Only kinds 0 and 2 get a 1-based place within their own kind: the second kind-0 unit, at
  // position 3, is 2. Kinds 8 and 5 get none.
  const std::vector<std::optional<std::uint16_t>> index = {1, std::nullopt, 1, 2, std::nullopt, 2};
  for (int i = 0; i < static_cast<int>(units.size()); ++i) {
    EXPECT_EQ(unit_sequence_number(units, i), sequence[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(unit_index_in_kind(units, i), index[static_cast<std::size_t>(i)]) << i;
  }
}

TEST(NetworkReplies, BytesAndTheLinkStatus) {
  std::array<std::uint8_t, 4> bytes{9, 9, 9, 9};
  // The hex starts after the three characters "$MH" and must fill all four array bytes; lower-case
  // digits such as "ff" are accepted.
  EXPECT_TRUE(decode_hex_bytes(stored("$MH" "0102A0ff"), 3, bytes));
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{1, 2, 0xA0, 0xFF}));
  EXPECT_FALSE(decode_hex_bytes(stored("$MH" "0102A0"), 3, bytes)) << "one byte short";
  EXPECT_EQ(bytes[0], 1) << "untouched";
  // After "$MH" and "40" come two values of eight hex digits each, read low byte first: "01020304"
  // becomes 0x04030201, and "FFFFFFFF" becomes -1 as a signed value. A second value two digits
  // short fails the whole status.
  const auto status = decode_link_status(stored("$MH" "40" "01020304" "FFFFFFFF"));
  ASSERT_TRUE(status);
  EXPECT_EQ((*status)[0], 0x04030201);
  EXPECT_EQ((*status)[1], -1);
  EXPECT_FALSE(decode_link_status(stored("$MH" "40" "01020304" "FFFFFF")));
}

// Slot 0 holds the capacity and slot 1 the fill index. The header goes straight to slots 2 to 4,
// and each unit's kind digit and two two-digit values are appended from the fill index. In "one
// part" that index moves from 5 to 11 after two units.
TEST(NetworkReplies, LinkInformationPartsFillTheListByWidth) {
  struct Case {
    const char* name;
    std::vector<std::string> parts;
    std::vector<std::int32_t> list;  // before
    std::vector<int> results;
    std::vector<std::int32_t> after;
  };
  // The header slots take the echoed sub-code, the count and the header.
  const Case cases[] = {
      {"one part", {stored("$EX003400" "02" "0A" "A0102" "B0304")},
       {12, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {kOk},
       {12, 11, 0, 2, 0x0A, 0xA, 1, 2, 0xB, 3, 4, 0}},
      // A unit's values across a part boundary keep their widths.
      {"two parts", {"$EX003400" "02" "00" "A01" "**&\r", stored("02" "B0304")},
       {12, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {kMoreFrames, kOk},
       {12, 11, 0, 2, 0, 0xA, 1, 2, 0xB, 3, 4, 0}},
      // A full list keeps its last value and stops the read.
      {"full", {stored("$EX003400" "02" "00" "A0102" "B0304")},
       {7, 5, 0, 0, 0, 0, 0},
       {kErrBadArgument},
       {7, 6, 0, 2, 0, 0xA, 1}},
      {"garbled", {stored("$EX003400" "01" "00" "G0102")},
       {12, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {kErrBadReply},
       {12, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // In "full" (capacity 7, from index 5), 0xA goes to slot 5, then 1 fills slot 6 and the append
  // fails with the index left at 6. In "garbled", count 1 is already in slot 3 when the unit
  // fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int32_t> list = c.list;
    ValueListWriter writer(list.data());
    std::vector<int> results;
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      // Only the first part carries the header; later parts go on with the unit data through the
      // same writer.
      results.push_back(decode_link_info_part(c.parts[i], i == 0, writer));
    }
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(list, c.after);
  }
}

}  // namespace
