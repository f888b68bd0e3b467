// W_Zeror.plc through dialevents' list: the default file, what a read
// takes and puts right, what a save writes and keeps, the line codec.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_testing.h"
#include "editorshared/list_model.h"
#include "platform/text.h"
#include "records/modem_codec.h"
#include "records/modem_texts.h"
#include "settingsfiles/default_files.h"
#include "testsupport/environment.h"

namespace {

using namespace dialevents;
using editorshared::Answer;
using editorshared::ListModel;
using editorshared_test::FakeNeighbours;
using editorshared_test::RecordingPrompts;

// The head is the version text padded with NULs to ten bytes, e.g. "2.8" and seven NULs.
constexpr std::size_t kHead = 10;
constexpr std::size_t kGeneral = sizeof(ModemGeneralRecord);
constexpr std::size_t kEntry = sizeof(ModemEntryRecord);
// The size of a file with head, general record and 64 sites; a longer file's extra bytes start at
// this offset.
constexpr std::size_t kFileBytes = 15152;

// Expected texts are built in the code page so they compare byte for byte with what the codec
// writes.
std::string cp932(const char* utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

ModemEntryRecord entry(int index) {
  return settingsfiles::default_modem_entry(index);
}

// The head is cut or NUL-padded to kHead, so "2.8" and "2.80" give heads of equal length; tail
// adds bytes after the last whole site.
std::string file_of(const std::string& head, const ModemGeneralRecord& general,
                    const std::vector<ModemEntryRecord>& entries, const std::string& tail = {}) {
  std::string bytes = head;
  bytes.resize(kHead, '\0');
  bytes += bytes_of(general);
  for (const ModemEntryRecord& e : entries) bytes += bytes_of(e);
  return bytes + tail;
}

std::vector<ModemEntryRecord> default_entries(int count) {
  std::vector<ModemEntryRecord> entries;
  for (int i = 0; i < count; ++i) entries.push_back(entry(i));
  return entries;
}

// A text that is no clean text of the code page (a lead byte with no
// trail byte, a blank a cut uncovers) is put right by its first trip through
// the list line, and stays as it is on every later one.
TEST(ModemLine, ATextSettlesOnItsFirstTripThroughTheLine) {
  // The table stays empty; only the line codec is exercised here.
  NotifyStationTable table;
  // The second argument is the text the time-limit column shows for a site with no limit, as
  // GoldenLines and the read test check.
  const ModemCodec codec(table, cp932("無"));
  struct Case {
    std::string phone;
    std::string comment;
    std::string phone_kept;
  };
  const std::string lead_and_digit = "\xe0" "1";  // a lead byte whose trail is no trail byte
  // Each case gives a phone, a comment and the phone expected after one trip; the comments of the
  // last two run past the 40-byte comment column, one with a lead byte at the cut and one with two
  // blanks there.
  const Case cases[] = {
      {lead_and_digit + " \x81 ", "", lead_and_digit},
      {"1  \x81 ", "", "1"},
      {"\x81", "", ""},
      {"03-1234", std::string(39, 'c') + "\x81" + "x" + std::string(10, 'c'), "03-1234"},
      {"03-1234", std::string(38, 'c') + "  " + std::string(12, 'c'), "03-1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone + "|" + c.comment);
    ModemEntryRecord e = entry(0);
    std::memcpy(e.phone, c.phone.data(), c.phone.size());
    std::memcpy(e.comment, c.comment.data(), c.comment.size());
    // line_of then record_at is one trip: record bytes to a list line and back.
    const std::string once = codec.record_at(codec.line_of(bytes_of(e), 0, 0), true, 0);
    // The phone is read up to its first NUL, so whatever the first trip dropped must have become
    // NULs.
    EXPECT_EQ(std::string(entry_record(once).phone), c.phone_kept);
    const std::string twice = codec.record_at(codec.line_of(once, 0, 0), true, 0);
    // The second trip must change no byte of the whole record, comment included.
    EXPECT_EQ(twice, once) << "changed again on the second trip";
  }
}

class ModemFile : public testing::Test {
 protected:
  // The location INI points the program at work_, and the fake neighbours are told the sizes of
  // both record kinds.
  void SetUp() override {
    editorshared_test::make_program_folder({});
    editorshared_test::write_location_ini({}, work_);
    neighbours_.record_size = kEntry;
    neighbours_.general_size = kGeneral;
  }
  std::filesystem::path file() const { return work_ / "W_Zeror.plc"; }
  // Writes the bytes as W_Zeror.plc and loads them, returning how the load ended.
  ListModel::Loaded load(const std::string& bytes) {
    testsupport::write_file(file(), bytes);
    return list_.load();
  }
  ModemEntryRecord record(std::size_t line) { return entry_record(list_.record(line)); }

  std::filesystem::path work_ = testsupport::make_temp_dir("work");
  RecordingPrompts prompts_;
  FakeNeighbours neighbours_;
  editorshared::EditorSession session_{identity(), "Japanese", prompts_, neighbours_};
  NotifyStationTable stations_;
  ModemCodec codec_{stations_, cp932("無")};
  ListModel list_{codec_, list_setup(), session_};
};

TEST(ModemDefaults, TheDefaultFileHoldsTheWaitsAnd64NumberedSites) {
  const std::string bytes = settingsfiles::default_modem_file();
  ASSERT_EQ(bytes.size(), kFileBytes);
  EXPECT_EQ(bytes.substr(0, kHead), std::string("2.8") + std::string(7, '\0'));
  ModemGeneralRecord g{};
  std::memcpy(&g, bytes.data() + kHead, kGeneral);
  EXPECT_EQ(g.resend_wait, 90);
  EXPECT_EQ(g.call_gap, 90);
  EXPECT_EQ(g.request_kind, 9);
  EXPECT_EQ(g.connect_all.kind, 22);
  // Only the first and last site are checked: numbers run from 1 to 64 and no site is in use.
  for (int i : {0, 63}) {
    const ModemEntryRecord e =
        entry_record(std::string_view(bytes).substr(kHead + kGeneral + i * kEntry, kEntry));
    EXPECT_EQ(e.network, i + 1);
    EXPECT_EQ(e.connection, i + 1);
    EXPECT_EQ(e.used, 0);
  }
}

TEST(ModemLine, GoldenLines) {
  NotifyStationTable table;
  const ModemCodec codec(table, cp932("無"));
  ModemEntryRecord e = entry(4);
  // The first column is the line argument plus one (4 gives 5), then network and connection; the
  // default has no time limit, so that column holds the no-limit text.
  EXPECT_EQ(codec.line_of(bytes_of(e), 4, 2), "  5  5   5  V0    V0    " + cp932("無") + " " +
                                                  std::string(20, ' ') + " R0    V0    " +
                                                  std::string(80, ' ') + " " +
                                                  "     1     22      0      1     22      0      "
                                                  "0      1      1      0      1     22      0 "
                                                  "V0    V0    R0    V0   ");
  // Every field is moved off its default so each column shows its own value.
  e.used = 1;
  e.once = {1, 22, 31};
  e.always.flag = 0;
  e.time_limit = 7;
  std::memcpy(e.phone, "03-1234-5678", 12);
  e.notify_contact = {1, 2, 17};
  e.notify_event = {0, 22, 1599};
  const std::string comment = cp932("定期連絡");
  std::memcpy(e.comment, comment.data(), comment.size());
  const std::string line = codec.line_of(bytes_of(e), 0, 2);
  // Lines always have kLineBytes characters, whatever their texts hold.
  EXPECT_EQ(line.size(), kLineBytes);
  EXPECT_EQ(line.substr(0, 60), std::string("  1  5   5  ") + "V1F   " + "      " + " 7 " +
                                    "03-1234-5678        " + " " + "Y11   " + "      ");
  // The comment starts at byte 60; its four characters take eight code-page bytes.
  EXPECT_EQ(line.substr(60, 8), comment);
  // The tail holds each trigger's flag, kind and number with the time limit after the second
  // trigger, then the four device texts.
  EXPECT_EQ(
      line.substr(kLineBytes - kTailBytes),
      "     1     22     31      0     22      0      7      1      2     17      0     22   1599 "
      "V1F   V0    Y11   V99F ");
  // Back from the line: every field but the stations, which ride beside it.
  ModemEntryRecord back = codec.entry_of(line, true).record;
  // The network comes back as 5 although the first column shows 1: that column is the line
  // argument, not the network.
  EXPECT_EQ(back.network, 5);
  EXPECT_EQ(std::memcmp(back.phone, e.phone, sizeof e.phone), 0);
  EXPECT_EQ(std::memcmp(back.comment, e.comment, sizeof e.comment), 0);
  EXPECT_EQ(back.notify_event.number, 1599);
  EXPECT_EQ(back.time_limit, 7);
}

TEST_F(ModemFile, WithoutAFileThe64DefaultSitesAskToBeSaved) {
  // With no file the 64 default sites are shown and the list starts in change mode, so closing
  // asks; yes writes the default file byte for byte.
  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  EXPECT_EQ(list_.line_count(), 64u);
  EXPECT_TRUE(list_.change_mode());
  EXPECT_EQ(list_.general(), bytes_of(settingsfiles::default_modem_general()));
  prompts_.answers = {Answer::yes};
  EXPECT_TRUE(list_.close());
  EXPECT_EQ(testsupport::read_file(file()), settingsfiles::default_modem_file());
}

TEST_F(ModemFile, TheVersionIsItsFirstThreeCharacters) {
  const struct {
    const char* head;
    ListModel::Loaded loaded;
  } cases[] = {{"2.8", ListModel::Loaded::shown},
               {"2.80", ListModel::Loaded::shown},
               {"2.7", ListModel::Loaded::end_program},
               {"2.3", ListModel::Loaded::end_program}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    ListModel list(codec_, list_setup(), session_);
    testsupport::write_file(
        file(), file_of(c.head, settingsfiles::default_modem_general(), default_entries(64)));
    // Only the first three characters count: "2.80" loads like "2.8", while "2.7" and "2.3" end
    // the program.
    EXPECT_EQ(list.load(), c.loaded);
  }
}

TEST_F(ModemFile, WholeSitesAreReadAndDefaultsFollowThem) {
  // 2,408 bytes: ten sites; a half site behind them is no site.
  std::vector<ModemEntryRecord> ten = default_entries(10);
  for (auto& e : ten) e.used = 1;
  // 2408 bytes are file_of's head and general record plus ten whole sites; the 200-byte tail is
  // less than a site and is not read as one.
  ASSERT_EQ(file_of("2.8", settingsfiles::default_modem_general(), ten).size(), 2408u);
  ASSERT_EQ(
      load(file_of("2.8", settingsfiles::default_modem_general(), ten, std::string(200, 'x'))),
      ListModel::Loaded::shown);
  EXPECT_EQ(list_.line_count(), 64u);
  EXPECT_TRUE(list_.selected(9));
  EXPECT_FALSE(list_.selected(10));
  EXPECT_EQ(record(10).network, 11);
  // Filling with defaults counts as no change: no changed line and change mode off.
  EXPECT_EQ(list_.first_changed_line(), -1);
  EXPECT_FALSE(list_.change_mode());
}

TEST_F(ModemFile, ALongerFileGives64SitesAndKeepsItsTailOnSave) {
  std::vector<ModemEntryRecord> sites = default_entries(70);
  // The extra sites carry network 1 instead of their default number, so the comparison past
  // kFileBytes shows them kept exactly as read.
  for (int i = 64; i < 70; ++i) sites[i].network = 1;
  const std::string old = file_of("2.8", settingsfiles::default_modem_general(), sites, "tail");
  ASSERT_EQ(load(old), ListModel::Loaded::shown);
  EXPECT_EQ(list_.line_count(), 64u);
  list_.set_selected(0, true);
  ASSERT_EQ(list_.save(), 0);
  const std::string saved = testsupport::read_file(file());
  ASSERT_EQ(saved.size(), old.size());
  EXPECT_EQ(saved.substr(kFileBytes), old.substr(kFileBytes));
  EXPECT_EQ(entry_record(std::string_view(saved).substr(kHead + kGeneral, kEntry)).used, 1);
}

TEST_F(ModemFile, WhatAReadPutsRightIsShownAndSaved) {
  std::vector<ModemEntryRecord> sites = default_entries(64);
  sites[0].network = 5;                  // renumbered: the list counts as changed
  sites[1].notify_contact = {1, 7, 33};  // the special R relays: R0
  sites[2].once = {1, 22, 1600};         // beyond V99F: V0
  sites[3].time_limit = 7;
  const std::string long_comment = std::string(39, 'a') + cp932("音");  // 41 bytes
  std::memcpy(sites[4].comment, long_comment.data(), long_comment.size());
  sites[5].station_flags[0] = 1;
  sites[5].station_flags[64] = 1;
  std::memset(sites[6].phone + 20, 0x55, 2);  // the reserved words and bytes
  std::memset(sites[6].comment + 40, 0x55, 12);
  ModemGeneralRecord general = settingsfiles::default_modem_general();
  std::memset(general.unused, 0x33, sizeof general.unused);
  general.request_kind = 100;  // no word device: DT0
  general.request_number = 12;
  ASSERT_EQ(load(file_of("2.8", general, sites)), ListModel::Loaded::shown);
  // Whatever the read put right sets change mode, the renumbering of site 0 among them.
  EXPECT_TRUE(list_.change_mode());
  // Site 0 now shows network and connection 1 in its columns.
  EXPECT_EQ(list_.line_text(0).substr(4, 6), " 1   1");
  EXPECT_EQ(list_.line_text(1).substr(48, 6), "R0    ");
  EXPECT_EQ(list_.line_text(2).substr(12, 6), "V0    ");
  // Site 3 keeps its limit of 7, while site 4 still has none and shows the no-limit text.
  EXPECT_EQ(list_.line_text(3).substr(24, 3), " 7 ");
  EXPECT_EQ(list_.line_text(4).substr(24, 3), cp932("無") + " ");
  ASSERT_EQ(list_.save(), 0);
  const std::string saved = testsupport::read_file(file());
  const auto site = [&](int i) {
    return entry_record(std::string_view(saved).substr(kHead + kGeneral + i * kEntry, kEntry));
  };
  EXPECT_EQ(site(0).network, 1);
  EXPECT_EQ(site(1).notify_contact.kind, 1);
  EXPECT_EQ(site(1).notify_contact.number, 0);
  EXPECT_EQ(site(2).once.number, 0);
  // The comment's 40 bytes end before the split character.
  EXPECT_EQ(std::string(site(4).comment, 40), std::string(39, 'a') + '\0');
  EXPECT_EQ(site(5).station_flags[0], 1);
  EXPECT_EQ(site(5).station_flags[64], 1);
  // The reserved bytes of phone and comment are saved as NULs.
  EXPECT_EQ(std::string(site(6).phone + 20, 2), std::string(2, '\0'));
  EXPECT_EQ(std::string(site(6).comment + 40, 12), std::string(12, '\0'));
  ModemGeneralRecord g{};
  std::memcpy(&g, saved.data() + kHead, kGeneral);
  // The general record's unused bytes survive the save, while request kind 100 and number 12 go
  // back to 9 and 0.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.unused), 10), std::string(10, '\x33'));
  EXPECT_EQ(g.request_kind, 9);
  EXPECT_EQ(g.request_number, 0);
}

TEST_F(ModemFile, AFailedReadShows64LinesAndASaveAsksBeforeReplacingIt) {
  // A file that ends inside its general record.
  const std::string broken = std::string("2.8") + std::string(7, '\0') + "short";
  // Even a broken file gives the 64 lines, with the failure in red.
  ASSERT_EQ(load(broken), ListModel::Loaded::shown);
  EXPECT_EQ(list_.line_count(), 64u);
  EXPECT_EQ(list_.status().colour, editorshared::StatusColour::red);
  // The save asks before replacing the unreadable file; no leaves it untouched and the save
  // reports failure.
  prompts_.answers = {Answer::no};
  EXPECT_NE(list_.save(), 0);
  EXPECT_EQ(testsupport::read_file(file()), broken);
  prompts_.answers = {Answer::yes};
  EXPECT_EQ(list_.save(), 0);
  // Yes writes a whole 64-site file in its place.
  EXPECT_EQ(testsupport::read_file(file()).size(), kFileBytes);
  // One question per save attempt: two in all.
  EXPECT_EQ(prompts_.asked.size(), 2u);
}

TEST_F(ModemFile, TheExportHandsOverTheGeneralRecordAnd64SitesWithTheirStations) {
  std::vector<ModemEntryRecord> sites = default_entries(3);
  sites[2].station_flags[7] = 1;
  ASSERT_EQ(load(file_of("2.8", settingsfiles::default_modem_general(), sites)),
            ListModel::Loaded::shown);
  list_.export_csv();
  // One export call hands over one batch.
  ASSERT_EQ(neighbours_.exports.size(), 1u);
  const auto& out = neighbours_.exports[0];
  EXPECT_EQ(out.kind, 12);
  EXPECT_EQ(out.count, 64);
  EXPECT_EQ(out.general, bytes_of(settingsfiles::default_modem_general()));
  // The stations ride inside the exported records: site 2's flag 7 arrives set.
  EXPECT_EQ(entry_record(std::string_view(out.records).substr(2 * kEntry, kEntry)).station_flags[7],
            1);
  // The exported records match the list's records byte for byte.
  EXPECT_EQ(out.records, list_.records());
}

}  // namespace
