// The sheet definitions reader: which records become items, their order,
// the file-request definitions and the sections of the Ethernet-thread mode.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sheet/sheet_definitions.h"
#include "sheet_fixture.h"

namespace tavro_test {
namespace {

using tavro::SheetItem;

// Stock lookups for the reader: the letters "DT" and "m" map to kind codes 9 and 17 with their
// highest numbers, and user file 1 has a head. Any other letters give nullopt, and any other file
// number gives a zeroed head. The out_of_range callback is left unset here; only the range test
// fills it in.
tavro::SheetLookups lookups() {
  tavro::SheetLookups l;
  // Letters not listed, such as "ZZ" in the first test, get no kind, and the reader is expected to
  // drop such a record. Records written as "m:" are still expected to come out with kind 17.
  l.word_kind = [](std::string_view letters) -> std::optional<std::int16_t> {
    if (letters == "DT") return 9;
    if (letters == "m") return 17;
    return std::nullopt;
  };
  l.word_highest = [](std::string_view letters) -> std::optional<std::int16_t> {
    // The range test is built on 32764. A 16-word text at DT32749 ends exactly there (32749 + 15 =
    // 32764) and is taken. The same text at DT32764 would run to 32779 and is dropped.
    if (letters == "DT") return 32764;
    if (letters == "m") return 4095;
    return std::nullopt;
  };
  // Any number but 1 returns a value-initialised head, so its file name is empty. The file-request
  // test expects that empty name to carry through.
  l.user_file = [](int number) {
    tavro::UserFileHead head{};
    if (number == 1) {
      std::strcpy(head.file_name, "DEMO");
      head.record_quantity = 50;
      // These two values come back in the file definition as event_value 50 and second_value 7.
      head.display_event = 7;
    }
    return head;
  };
  return l;
}

// One read's outcome. Read is made in place on the heap and handed out by unique_ptr, so store
// never moves after tables has been taken from it.
struct Read {
  std::int16_t result;
  tavro::OwnedSheetTables store;
  tavro::SheetTables tables;
};

std::unique_ptr<Read> read(const std::optional<std::string>& bytes) {
  auto r = std::make_unique<Read>();
  // tables is taken before the read so the reader fills the storage that store owns.
  r->tables = r->store.tables();
  // A nullopt argument stands for a file that could not be read at all; the first test expects
  // kSheetUnreadable for it.
  r->result = tavro::read_sheet_definitions(bytes, lookups(), r->tables);
  return r;
}

TEST(SheetDefinitions, RecordsBecomeItemsAsTheirTypesSay) {
  // A case gives the records, the head's count, the expected result and how many items land in the
  // bit, word and other tables.
  struct Case {
    const char* name;
    std::vector<SheetDefinitionRecord> records;
    int count;  // the head's, -1: as many as there are
    std::int16_t result;
    int bits, words, others;
  };
  std::vector<SheetDefinitionRecord> many_contacts;
  // Contacts R0 to R8191, 8192 in all, are one more than the bit table takes: 8191 items are
  // expected and the result stays kSheetRead.
  for (int i = 0; i < 8192; ++i) many_contacts.push_back(contact(1, "R", static_cast<std::int16_t>(i), 2));
  auto inactive = contact(1, "R", 1, 3);
  // An otherwise valid contact whose only fault is the inactive mark.
  inactive.inactive = record::kInactive;
  // Station 300 lies beyond the last station, 254.
  auto far_station = contact(300, "R", 1, 4);
  // The first case promises 3 records but gives 2: the result is unreadable, yet the two already
  // read stay counted. The station_state record in the fourth case is the single "other" item. A
  // head count of 0 gives kSheetEmpty even though a record follows.
  const Case cases[] = {
      {"a head of 3 with two records: unreadable, the two taken",
       {contact(1, "R", 20, 2), word(1, "DT", 0, 3)}, 3, tavro::kSheetUnreadable, 1, 1, 0},
      {"8192 active contacts: the last one is not taken", many_contacts, -1, tavro::kSheetRead, 8191, 0, 0},
      {"a contact M of station 0 is ignored, not counted", {contact(0, "M", 1, 2)}, -1, tavro::kSheetRead, 0, 0, 0},
      {"unknown letters, a station beyond 254 and inactive records are dropped",
       {word(1, "ZZ", 0, 2), far_station, inactive, station_state(record::kStationState, 1, 5)}, -1,
       tavro::kSheetRead, 0, 0, 1},
      {"a head count of 0 reads nothing", {contact(1, "R", 20, 2)}, 0, tavro::kSheetEmpty, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read(sheet_bytes(c.records, c.count));
    EXPECT_EQ(r->result, c.result);
    EXPECT_EQ(r->tables.counts.bits, c.bits);
    EXPECT_EQ(r->tables.counts.words, c.words);
    EXPECT_EQ(r->tables.counts.others, c.others);
  }
  EXPECT_EQ(read(std::nullopt)->result, tavro::kSheetUnreadable);
  // Ten zero bytes count as unreadable too, like a missing file.
  EXPECT_EQ(read(std::string(10, '\0'))->result, tavro::kSheetUnreadable);
}

TEST(SheetDefinitions, ADisplayRecordOutsideItsDevicesRangeIsDroppedAndTold) {
  // Each case pairs one record with the text the out_of_range callback should get. An empty text
  // means the record is taken.
  struct Case {
    const char* name;
    SheetDefinitionRecord record;
    const char* told;  // "" when the record is taken
  };
  // Worked bounds: X8192 is past X511F, which is 511 * 16 + 15 = 8191. V1600 is past V99F, which
  // is 99 * 16 + 15 = 1599. R900 * 16 = R14400 is the special relay R9000 and is accepted.
  const Case cases[] = {
      {"DT-1", word(1, "DT", -1, 2), "DT -1"},
      {"DT beyond the highest", word(1, "DT", 32765, 2), "DT 32765"},
      {"the highest DT with 16 words", word(1, "DT", 32764, 2, record::kFormatText, 16), "DT 32764, 16 words"},
      {"16 words up to the highest DT", word(1, "DT", 32749, 2, record::kFormatText, 16), ""},
      {"m beyond the highest", word(1, "m:", 4096, 2), "m 4096"},
      {"X-1", contact(1, "X", -1, 2), "X -1"},
      {"X beyond X511F", contact(1, "X", 8192, 2), "X 8192"},
      {"the special relay R9000 (word 900)", contact(1, "R", 900 * 16, 2), ""},
      {"T beyond the highest", contact(1, "T", 3072, 2), "T 3072"},
      {"V beyond V99F", event(1600, 2), "V 1600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = std::make_unique<Read>();
    r->tables = r->store.tables();
    tavro::SheetLookups l = lookups();
    std::vector<std::string> told;
    // Each call records "index device". The checked record is the second one written, so the
    // expected text starts with "1 ", which shows the index counts records from 0.
    l.out_of_range = [&](int index, const std::string& device) { told.push_back(std::to_string(index) + " " + device); };
    // Beside a record that is taken either way.
    r->result = tavro::read_sheet_definitions(sheet_bytes({word(1, "DT", 1, 3), c.record}), l, r->tables);
    EXPECT_EQ(r->result, tavro::kSheetRead);
    const bool taken = c.told[0] == '\0';
    EXPECT_EQ(r->tables.counts.words + r->tables.counts.bits, taken ? 2 : 1);
    EXPECT_EQ(told, taken ? std::vector<std::string>{} : std::vector<std::string>{std::string("1 ") + c.told});
  }
}

TEST(SheetDefinitions, WordRecordsTakeTheirDeviceFormatAndExtraWord) {
  // The record asks for 40 words. The item is expected to carry fewer, as checked below, and to
  // take extra as its spare.
  auto text = word(2, "DT", 40, 7, record::kFormatText, 40, 0);
  text.extra = 99;
  auto r = read(sheet_bytes({word(1, "m:", 3, 2), text}));
  ASSERT_EQ(r->tables.counts.words, 2);
  const SheetItem& link = r->tables.word_items[0];
  EXPECT_EQ(link.kind, 17) << "m: stands for m";
  EXPECT_EQ(link.number, 3);
  const SheetItem& t = r->tables.word_items[1];
  EXPECT_EQ(t.word_count, 17) << "a display record holds 17 words";
  EXPECT_EQ(t.spare, 99);
  EXPECT_EQ(t.record_index, 1);
  // cells follows record order, and first holds the row that sheet_record put in cell1 (7 here).
  EXPECT_EQ(r->tables.cells[1].first, 7);
}

TEST(SheetDefinitions, TheSortPutsLinkItemsFirstByStation) {
  // Written in the order R of station 1, M of station 5, M of station 2. The expected order puts
  // both M items (kind 18) first, by station 2 then 5, and the R item (kind 1) last.
  auto r = read(sheet_bytes({contact(1, "R", 0, 2), contact(5, "M", 16, 3), contact(2, "M", 32, 4)}));
  ASSERT_EQ(r->tables.counts.bits, 3);
  std::vector<std::pair<int, int>> order;
  for (const SheetItem& item : r->tables.bits()) order.emplace_back(item.kind, item.station);
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{18, 2}, {18, 5}, {1, 1}}));

  // An unreadable file is not sorted.
  r = read(sheet_bytes({contact(1, "R", 0, 2), contact(5, "M", 16, 3)}, 3));
  // With a head count of 3 over two records, the read is unreadable and the R item is still first,
  // just as written.
  EXPECT_EQ(r->tables.bit_items[0].kind, 1);
}

TEST(SheetDefinitions, FileRequestsTakeTheirNameAndValuesFromTheUserFile) {
  // The variant request on station 1 with device "02" is expected to name the file "DEMO.2",
  // numbered 2. Its format and word_count are set so that variant_flag and event_number can be
  // seen to come from the record.
  auto request = sheet_record(record::kFileRequestVariant, 1, "02", 0, 9);
  request.format = 1;
  request.word_count = 4;
  // The plain request on station 2 is expected to give a definition with an empty name.
  auto unknown = sheet_record(record::kFileRequest, 2, "1", 5, 10);
  auto r = read(sheet_bytes({request, unknown}));
  ASSERT_EQ(r->tables.counts.files, 2);
  const tavro::SheetFileDefinition& f = r->tables.files[0];
  EXPECT_STREQ(f.file_name, "DEMO.2");
  EXPECT_EQ(f.file_number, 2) << "the two bytes, with no NUL after them";
  EXPECT_EQ(f.event_value, 50);
  EXPECT_EQ(f.event_number, 4);
  EXPECT_EQ(f.second_value, 7);
  EXPECT_EQ(f.variant_flag, 1);
  EXPECT_STREQ(r->tables.files[1].file_name, "") << "a user file without a name gives none";
}

TEST(SheetDefinitions, SectionsOfTheThreadModeHoldEachStationsRecordsApart) {
  // Station 1: three contacts and three states; station 2: one word; an
  // event is served by both.
  auto r = read(sheet_bytes({contact(1, "R", 0, 2), contact(1, "R", 1, 3), contact(1, "R", 2, 4),
                             station_state(record::kStationState, 1, 5), station_state(record::kStationOnOff, 1, 6),
                             station_state(record::kStationState, 1, 7), word(2, "DT", 0, 8, 0, 2), event(16, 9)}));
  // Sections are packed back to back in station order. Station 0 has none (base -1), and station 2
  // starts right where station 1's section ends.
  const tavro::StationSections& s = r->tables.sections;
  EXPECT_EQ(s.base[0], -1);
  EXPECT_EQ(s.base[1], 0);
  EXPECT_EQ(s.size[1], 3 + 1 + 3 + 1);
  EXPECT_EQ(s.base[2], s.base[1] + s.size[1]);
  // Station 2's two words come from its one word record, which holds 2 words.
  EXPECT_EQ(s.words[2], 2);
  // Station 1 has four bits: its three contacts plus the event. Station 2 has the event alone.
  EXPECT_EQ(s.bits[1], 4);
  EXPECT_EQ(s.bits[2], 1);
}

TEST(SheetDefinitions, TheNameOfACommand) {
  // A non-empty book and a sheet are joined by "_". An empty book gives the sheet name alone.
  EXPECT_EQ(tavro::definitions_name("", "Main"), "Main");
  EXPECT_EQ(tavro::definitions_name("DEMO", "Sheet1"), "DEMO_Sheet1");
}

}  // namespace
}  // namespace tavro_test
