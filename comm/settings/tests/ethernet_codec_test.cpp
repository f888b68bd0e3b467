// The pure rules of the Ethernet settings: the registry list file's lines,
// addresses as text, and the four fields of the address entry.
#include <gtest/gtest.h>

#include "ethernet/ether_entry.h"
#include "ethernet/ip_address_field.h"

namespace {

using namespace commsetup;

// Builds an entry in the order of a list line's fields: title, own port, own station, destination
// address, destination port, destination station, time-out, update time, unit and connect
// time-out. The stations are narrowed to 8 bits, so 257 becomes 1 and 258 becomes 2.
CEtherDataObj entry(std::string title, std::uint32_t own_port, int own_station, const char* dest, std::uint32_t port,
                    int station, int timeout, std::string time, int unit, int connect) {
  CEtherDataObj e;
  e.title = std::move(title);
  e.own_port = own_port;
  e.own_station = static_cast<std::uint8_t>(own_station);
  e.set_dest_address(dest);
  e.dest_port = port;
  e.dest_station = static_cast<std::uint8_t>(station);
  e.timeout = static_cast<std::uint16_t>(timeout);
  e.update_time = std::move(time);
  e.unit = static_cast<std::uint32_t>(unit);
  e.connect_timeout = static_cast<std::uint16_t>(connect);
  return e;
}

TEST(EtherListCodec, LinesGiveEntries) {
  struct Row {
    const char* what;
    std::string bytes;
    std::vector<CEtherDataObj> expected;
  };
  const CEtherDataObj defaults_no_unit = entry("", 0, 64, "0.0.0.0", 1025, 1, 15, "", 0, 60);
  // Worked cases from the rows. "10.1" repeats its last octet into 10.1.1.1. Own port 80 or 40000
  // reads as 0, own station 0 or 65 as 64, and destination port 0 or -5 as 1025. Destination
  // station 0 or 65 reads as 1, time-out 1000 or 0 as 15, and connect 181 or 0 as 60. Unit 7 reads
  // as 1.
  const Row rows[] = {
      {"a full line", "\"Line A\",1030,3,192.168.0.2,5000,7,30,2009/01/05 10:11:12,1,90\r\n",
       {entry("Line A", 1030, 3, "192.168.0.2", 5000, 7, 30, "2009/01/05 10:11:12", 1, 90)}},
      {"a first line that is empty ends the list", "\r\n\"X\",0,1,1.2.3.4,1,1,1,t,1,1\r\n", {}},
      {"an empty line in the middle ends it",
       "\"A\",0,1,1.2.3.4,1,1,1,,1,1\r\n\r\n\"B\",0,1,1.2.3.4,1,1,1,,1,1\r\n",
       {entry("A", 0, 1, "1.2.3.4", 1, 1, 1, "", 1, 1)}},
      {"a quote inside the title not followed by a comma belongs to it", "\"A\"B\",0,1,1.2.3.4,1,1,1,,1,1\r\n",
       {entry("A\"B", 0, 1, "1.2.3.4", 1, 1, 1, "", 1, 1)}},
      {"no quote: an entry of defaults, unit off", "no quotes at all\r\n", {defaults_no_unit}},
      {"an unclosed title: the same", "\"open title,1,2\r\n", {defaults_no_unit}},
      {"out of range values take their defaults", "\"R\",80,0,10.1,0,0,1000,,7,181\r\n",
       {entry("R", 0, 64, "10.1.1.1", 1025, 1, 15, "", 1, 60)}},
      {"own port above 32767, negative port", "\"R\",40000,65,1.1.1.1,-5,65,0,,0,0\r\n",
       {entry("R", 0, 64, "1.1.1.1", 1025, 1, 15, "", 0, 60)}},
      {"the update time is cut after its seconds", "\"T\",0,1,1.1.1.1,1,1,1,2009/01/05 10:11:12.5,1,1\r\n",
       {entry("T", 0, 1, "1.1.1.1", 1, 1, 1, "2009/01/05 10:11:12", 1, 1)}},
      {"a time without seconds keeps two characters", "\"T\",0,1,1.1.1.1,1,1,1,2009/01/05,1,1\r\n",
       {entry("T", 0, 1, "1.1.1.1", 1, 1, 1, "20", 1, 1)}},
      {"a carriage return in the title ends the list",
       "\"A\",0,1,1.2.3.4,1,1,1,,1,1\r\n\"B\rC\",0,1,1.2.3.4,1,1,1,,1,1\r\n\"D\",0,1,1.1.1.1,1,1,1,,1,1\r\n",
       {entry("A", 0, 1, "1.2.3.4", 1, 1, 1, "", 1, 1)}},
      {"blanks after the title and after the last field", "\"S\",  1030,2,1.1.1.1,9,3,20,x,0,45   \r\n",
       {entry("S", 1030, 2, "1.1.1.1", 9, 3, 20, "x", 0, 45)}},
      {"missing fields at the end read as empty", "\"M\",1030\r\n",
       {entry("M", 1030, 64, "0.0.0.0", 1025, 1, 15, "", 0, 60)}},
      {"stations keep their low 8 bits", "\"L\",0,257,1.1.1.1,1,258,1,,1,1\r\n",
       {entry("L", 0, 1, "1.1.1.1", 1, 2, 1, "", 1, 1)}},
      {"a last line without its line end", "\"E\",0,1,1.1.1.1,1,1,1,,1,1",
       {entry("E", 0, 1, "1.1.1.1", 1, 1, 1, "", 1, 1)}},
  };
  // The row's description is printed with any mismatch, so a failure names its case.
  for (const Row& r : rows) {
    EXPECT_EQ(parse_ether_list(r.bytes), r.expected) << r.what;
  }
}

// Writing puts the title between quotes without escaping inner quotes. It reads back only because
// a quote ends the title when a comma follows it. Time-out 950 and connect 180 are kept as the top
// of their ranges.
TEST(EtherListCodec, EntriesWrittenAsLinesReadBackTheSame) {
  const std::vector<CEtherDataObj> list = {
      entry("Line \"1\"", 1025, 64, "192.168.0.10", 32767, 1, 950, "2024/02/29 23:59:58", 1, 180),
      entry("", 0, 1, "0.0.0.0", 1, 64, 1, "2001/01/01 00:00:00", 0, 1),
  };
  const std::string bytes = format_ether_list(list);
  EXPECT_EQ(bytes,
            "\"Line \"1\"\",1025,64,192.168.0.10,32767,1,950,2024/02/29 23:59:58,1,180\r\n"
            "\"\",0,1,0.0.0.0,1,64,1,2001/01/01 00:00:00,0,1\r\n");
  EXPECT_EQ(parse_ether_list(bytes), list);
}

TEST(EtherListCodec, OnlyTheFirst259BytesOfALineCount) {
  const std::string title(244, 'x');
  const auto read = parse_ether_list("\"" + title + "\",1030,2,1.2.3.4,5000,3,20,t,1,90\r\n");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].title, title);
  EXPECT_EQ(read[0].own_port, 1030u);
  EXPECT_EQ(read[0].dest_address_text(), "1.2.3.3") << "the line is cut inside the address";
  EXPECT_EQ(read[0].dest_port, 1025u) << "and the fields after it are empty";
}

// Missing octets repeat the last one given, so "192.168" gives 192.168.168.168. 300 wraps to 44,
// which is 300 - 256. Octets past the fourth are dropped, "1234" keeps its first three digits as
// 123, and empty text gives 0.0.0.0.
TEST(EtherAddress, TextToOctetsAndBack) {
  struct Row {
    const char* text;
    const char* expected;
  };
  const Row rows[] = {
      {"192.168.0.2", "192.168.0.2"}, {"192.168", "192.168.168.168"}, {"", "0.0.0.0"},
      {"10", "10.10.10.10"},          {"300.1.2.3", "44.1.2.3"},      {"1.2.3.4.5", "1.2.3.4"},
      {"...", "0.0.0.0"},             {"1234.5.6.7", "123.5.6.7"},
  };
  for (const Row& r : rows) EXPECT_EQ(address_text(parse_address(r.text)), r.expected) << r.text;
  EXPECT_EQ(parse_address("1.2.3.4"), 0x04030201u) << "the first octet in the lowest byte";
}

// Splitting always gives four fields and fills missing ones with the last field. Joining puts dots
// between fields even when they are empty, so empty text joins to "...".
TEST(AddressFields, SplitAndJoin) {
  struct Row {
    const char* text;
    AddressFields fields;
    const char* joined;
  };
  const Row rows[] = {
      {"192.168.0.2", {"192", "168", "0", "2"}, "192.168.0.2"},
      {"", {"", "", "", ""}, "..."},
      {"10.1", {"10", "1", "1", "1"}, "10.1.1.1"},
      {"1234.5", {"123", "5", "5", "5"}, "123.5.5.5"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(split_address_text(r.text), r.fields) << r.text;
    EXPECT_EQ(join_address_fields(split_address_text(r.text)), r.joined) << r.text;
  }
}

// A digit is dropped when the octet would pass 255, as 25 then 6 would. A third digit in fields 0
// to 2 moves on with the next field all selected; in field 3 it stays. A full field with no
// selection leaves the key unhandled. Right or down at the end moves to the next field's start,
// except in field 3. Left at a start moves back and lands at the end.
TEST(AddressFields, KeysInOneField) {
  using L = KeyOutcome::Landing;
  struct Row {
    const char* what;
    char digit;  // 0: an arrow
    Arrow arrow;
    FieldState before;
    int index;
    bool handled;
    std::string text;
    int caret;
    FieldMove move;
    L landing;
  };
  const Row rows[] = {
      {"a digit into an empty field", '2', Arrow::left, {"", 0, 0, 0}, 0, true, "2", 1, FieldMove::stay, L::start},
      {"the second digit", '5', Arrow::left, {"2", 1, 1, 0}, 0, true, "25", 2, FieldMove::stay, L::start},
      {"a digit that would make 256 is dropped", '6', Arrow::left, {"25", 2, 2, 0}, 0, true, "25", 2,
       FieldMove::stay, L::start},
      {"the third digit moves on, all selected", '2', Arrow::left, {"19", 2, 2, 0}, 1, true, "192", 3,
       FieldMove::next, L::select_all},
      {"in the fourth field the focus stays", '2', Arrow::left, {"19", 2, 2, 0}, 3, true, "192", 3,
       FieldMove::stay, L::start},
      {"a digit at the start", '1', Arrow::left, {"5", 0, 0, 0}, 0, true, "15", 1, FieldMove::stay, L::start},
      {"a digit replaces the selection", '9', Arrow::left, {"12", 0, 0, 2}, 0, true, "9", 1, FieldMove::stay,
       L::start},
      {"the caret at 2 moves on", '9', Arrow::left, {"12", 2, 1, 1}, 0, true, "19", 2, FieldMove::next,
       L::select_all},
      {"a full field leaves the key to the edit", '1', Arrow::left, {"123", 3, 3, 0}, 0, false, "123", 3,
       FieldMove::stay, L::start},
      {"a full field with a selection keeps octets below 256", '9', Arrow::left, {"255", 1, 0, 1}, 0, true, "55",
       2, FieldMove::stay, L::start},
      {"right at the end goes to the next field's start", 0, Arrow::right, {"12", 2, 2, 0}, 0, true, "12", 2,
       FieldMove::next, L::start},
      {"down at the end too", 0, Arrow::down, {"", 0, 0, 0}, 2, true, "", 0, FieldMove::next, L::start},
      {"right inside the text stays with the edit", 0, Arrow::right, {"12", 1, 1, 0}, 0, false, "12", 1,
       FieldMove::stay, L::start},
      {"right at the end of the fourth field stays", 0, Arrow::right, {"12", 2, 2, 0}, 3, false, "12", 2,
       FieldMove::stay, L::start},
      {"left at the start goes back to position 3", 0, Arrow::left, {"7", 0, 0, 0}, 2, true, "7", 0,
       FieldMove::previous, L::end},
      {"up at the start of the first field stays", 0, Arrow::up, {"7", 0, 0, 0}, 0, false, "7", 0,
       FieldMove::stay, L::start},
  };
  for (const Row& r : rows) {
    const KeyOutcome out = r.digit != 0 ? address_digit_key(r.digit, r.before, r.index)
                                        : address_arrow_key(r.arrow, r.before, r.index);
    EXPECT_EQ(out.handled, r.handled) << r.what;
    // An unhandled key is left to the edit control, so only the flag is checked.
    if (!r.handled) {
      continue;
    }
    EXPECT_EQ(out.field.text, r.text) << r.what;
    EXPECT_EQ(out.field.caret, r.caret) << r.what;
    EXPECT_EQ(out.move, r.move) << r.what;
    // The landing matters only when the focus moves, so it is checked only then.
    if (r.move != FieldMove::stay) {
      EXPECT_EQ(out.landing, r.landing) << r.what;
    }
  }
}

}  // namespace
