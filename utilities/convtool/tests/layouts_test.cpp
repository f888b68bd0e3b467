// The conversion steps and default files as pure functions: old layouts
// made here byte by byte, the new bytes checked where the layouts differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "layouts/conversions.h"
#include "layouts/default_files.h"
#include "layouts/versions.h"
#include "run/converter.h"

namespace convtool {
namespace {

using namespace sizes;
using Kind = StepOutcome::Kind;

// Reads two bytes at `at` in the machine's byte order; memcpy makes the offset's alignment
// irrelevant, and the caller keeps `at + 2` within the string.
std::int16_t i16_at(const std::string& bytes, std::size_t at) {
  std::int16_t v;
  std::memcpy(&v, bytes.data() + at, 2);
  return v;
}
// Overwrites two existing bytes and does not grow the string, so the string must already reach `at
// + 2`.
void put_i16(std::string& bytes, std::size_t at, std::int16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
// Copies the text without a NUL; the fields built here start as zero bytes, so a shorter text ends
// in a zero.
void put_text(std::string& bytes, std::size_t at, std::string_view text) {
  std::memcpy(bytes.data() + at, text.data(), text.size());
}
// The version text sits at byte 0 of a zero-filled head, ten bytes unless stated, so a text
// shorter than the head is followed by NULs.
std::string head(const char* version, std::size_t size = 10) {
  std::string h(size, '\0');
  std::memcpy(h.data(), version, std::strlen(version));
  return h;
}

// A head that is all zeros, "0/9" and "1.0" share class 2, while "2.4" up to "2.80" all give class
// 0. A head past those, such as "2.9", or one that is not text gives no class at all.
TEST(ConvtoolVersions, HeadsFallIntoTheirClasses) {
  const struct {
    std::string head;
    std::optional<int> expected;
  } cases[] = {
      {"0.9", 1}, {"0.", 1},          {"1.0", 2}, {std::string(3, '\0'), 2}, {"0/9", 2},
      {"1.1", 3}, {"1.5", 4},         {"2.0", 4}, {"2.1", 5},                {"2.2", 6},
      {"2.3", 7}, {"2.4", 0},         {"2.5", 0}, {"2.8", 0},                {"2.80", 0},
      {"2.9", std::nullopt},          {"3.0", std::nullopt},                 {"\xff\xff\xff", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(version_class(c.head), c.expected);
  }
}

// Words are joined with one space, outer quotes dropped, and a '/' is always added, even after an
// existing slash. The limit is 256 bytes, not characters: 255 'a's plus a two-byte é make 257
// bytes, and that text is refused.
TEST(ConvtoolVersions, TheCommandLineGivesTheFolder) {
  const struct {
    std::vector<std::string> words;
    std::optional<std::string> folder;
  } cases[] = {
      {{}, ""},
      {{"/data/work"}, "/data/work/"},
      {{"\"/data/work\""}, "/data/work/"},
      {{"/data/work/"}, "/data/work//"},
      {{"\"/data/my", "work\""}, "/data/my work/"},
      {{std::string(256, 'a')}, std::string(256, 'a') + "/"},
      {{"\"" + std::string(256, 'a') + "\""}, std::string(256, 'a') + "/"},  // quotes do not count
      // Longer texts are refused: cut, they would name another folder.
      {{std::string(257, 'a')}, std::nullopt},
      {{std::string(255, 'a') + "/child"}, std::nullopt},
      {{std::string(255, 'a') + "\xc3\xa9"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(data_folder_text(c.words), c.folder);
}

// A help word wins even when a folder follows it. Empty, quoted-empty, unknown options and a lone
// "-" are usage errors. "./-odd" is taken as a folder because it does not begin with '-'.
TEST(ConvtoolVersions, TheCommandLineAsksForHelpAFolderOrNothingKnown) {
  using Kind = CommandLine::Kind;
  const struct {
    std::vector<std::string> words;
    Kind kind;
    std::string folder;
  } cases[] = {
      {{"/data/work"}, Kind::convert, "/data/work/"},
      {{"."}, Kind::convert, "./"},
      {{"./-odd", "name"}, Kind::convert, "./-odd name/"},
      {{"--help"}, Kind::help, ""},
      {{"-h"}, Kind::help, ""},
      {{"-h", "/data/work"}, Kind::help, ""},
      {{}, Kind::usage_error, ""},
      {{""}, Kind::usage_error, ""},
      {{"\"\""}, Kind::usage_error, ""},
      {{"--force", "/data/work"}, Kind::usage_error, ""},
      {{"-"}, Kind::usage_error, ""},
      {{std::string(300, 'a')}, Kind::too_long, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
    const CommandLine line = read_command_line(c.words);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.folder, c.folder);
    // Only a conversion or a help request comes back without a problem text.
    EXPECT_EQ(line.problem.empty(), c.kind == Kind::convert || c.kind == Kind::help);
  }
}

// ---------------------------------------------------------------- message file

std::string oldest_messages() {
  // A 10-byte "1.0" head followed by kMessages records, each kMessageOldestRecord bytes long.
  std::string file = head("1.0");
  for (std::size_t r = 0; r < kMessages; ++r) {
    // Each record holds a 34-byte text field and then 100 entries of 38 bytes starting at byte 34.
    std::string record(kMessageOldestRecord, '\0');
    // A text that fills its whole field: it must not run on.
    put_text(record, 0, r == 7 ? std::string(34, 'T') : "MSG" + std::to_string(r));
    // The first byte of entry k gets a letter that repeats every 26 entries; for k = 27 that is
    // byte 34 + 1026 = 1060, which gets 'b'.
    for (std::size_t k = 0; k < 100; ++k) record[34 + 38 * k] = static_cast<char>('a' + k % 26);
    file += record;
  }
  return file;
}

TEST(ConvtoolSteps, MessageRecordsWidenAndGrowTheirBodies) {
  const std::string oldest = oldest_messages();
  // Confirms the builder matches the size the step expects, so later failures are about the step
  // and not the input.
  ASSERT_EQ(oldest.size(), kMessageOldestFile);
  const StepOutcome widened = apply_step(Step::widen_messages, oldest);
  ASSERT_EQ(widened.kind, Kind::converted);
  ASSERT_EQ(widened.bytes.size(), kMessageOldFile);
  // Record 3 of the widened file: the 10-byte head plus three records of the new size.
  const std::size_t r3 = 10 + 3 * kMessageOldRecord;
  EXPECT_EQ(widened.bytes.substr(r3, 5), std::string("MSG3\0", 5));
  // Widening puts one 38-byte entry at byte 34 whose last byte is 0xFF, so the old entries start
  // at 72 = 34 + 38.
  EXPECT_EQ(static_cast<unsigned char>(widened.bytes[r3 + 34 + 33]), 0xFF);  // the new empty entry
  // 3800 = 100 × 38: all hundred old entries move unchanged behind the inserted one.
  EXPECT_EQ(widened.bytes.substr(r3 + 72, 3800), oldest.substr(10 + 3 * kMessageOldestRecord + 34, 3800));
  EXPECT_EQ(widened.bytes.substr(10 + 7 * kMessageOldRecord, 34), std::string(34, 'T'));
  // The byte after the full 34-byte text is the new entry's zero first byte, so the text ends
  // there.
  EXPECT_EQ(widened.bytes[10 + 7 * kMessageOldRecord + 34], '\0');

  // Each step leaves a file that is past it alone, and refuses the other.
  EXPECT_EQ(apply_step(Step::widen_messages, widened.bytes).kind, Kind::already_done);
  // message_bodies expects the widened layout, so the oldest file is refused rather than taken as
  // already done.
  EXPECT_EQ(apply_step(Step::message_bodies, oldest).kind, Kind::unknown_layout);

  const StepOutcome bodies = apply_step(Step::message_bodies, widened.bytes);
  ASSERT_EQ(bodies.kind, Kind::converted);
  ASSERT_EQ(bodies.bytes.size(), kMessageFile);
  // The final file has a 16-bit value of 100 at byte 10, and its bodies start at 12.
  EXPECT_EQ(i16_at(bodies.bytes, 10), 100);
  const std::size_t b3 = 12 + 3 * kMessageBody;
  // Each body begins with the widened record copied whole.
  EXPECT_EQ(bodies.bytes.substr(b3, kMessageOldRecord), widened.bytes.substr(r3, kMessageOldRecord));
  for (std::size_t k : {std::size_t{101}, std::size_t{2000}, std::size_t{4096}}) {
    // Entries after the 101 copied ones (indexes 0 to 100) are blanks whose byte 33 is 0xFF, up to
    // at least index 4096.
    EXPECT_EQ(static_cast<unsigned char>(bodies.bytes[b3 + 34 + 38 * k + 33]), 0xFF) << k;
  }
  EXPECT_EQ(apply_step(Step::message_bodies, bodies.bytes).kind, Kind::already_done);
  EXPECT_EQ(apply_step(Step::widen_messages, bodies.bytes).kind, Kind::already_done);
  EXPECT_TRUE(in_current_layout("W_WRDMSG.PLC", bodies.bytes));
  EXPECT_FALSE(in_current_layout("W_WRDMSG.PLC", widened.bytes));
}

// ---------------------------------------------------------------- station table, modem, relays

TEST(ConvtoolSteps, StationTablesWidenFromBothOldLayouts) {
  // 360 bytes: a text at 0 and 256 bytes at 88 that move to 92; 64
  // entries give a zero 65th.
  std::string oldest = head("1.1", 8);
  // An 8-byte "1.1" head and 64 entries of 360 bytes.
  for (std::size_t e = 0; e < 64; ++e) {
    std::string entry(360, '\0');
    put_text(entry, 0, "UNIT" + std::to_string(e));
    entry[87] = 'x';  // behind the text's NUL: not copied
    // The byte pattern shifts with the entry number, so a block copied from the wrong entry would
    // not match.
    for (std::size_t b = 0; b < 256; ++b) entry[88 + b] = static_cast<char>(b + e);
    oldest += entry;
  }
  const StepOutcome from360 = apply_step(Step::widen_stations_360, oldest);
  ASSERT_EQ(from360.kind, Kind::converted);
  ASSERT_EQ(from360.bytes.size(), kStationFile);
  const std::size_t e9 = 8 + 9 * kStationEntry;
  EXPECT_EQ(from360.bytes.substr(e9, 6), std::string("UNIT9\0", 6));
  EXPECT_EQ(from360.bytes[e9 + 87], '\0');
  // The 256-byte block moves from 88 to 92 and keeps its content.
  EXPECT_EQ(from360.bytes.substr(e9 + 92, 256), oldest.substr(8 + 9 * 360 + 88, 256));
  EXPECT_EQ(from360.bytes.substr(8 + 64 * kStationEntry), std::string(kStationEntry, '\0'));
  // The 364-byte step sees the result of the 360-byte step as already past it.
  EXPECT_EQ(apply_step(Step::widen_stations_364, from360.bytes).kind, Kind::already_done);

  // 364 bytes: 0..347 stay, 348..363 go to 488..503.
  std::string old = head("2.1", 8);
  for (std::size_t e = 0; e < kStations; ++e) {
    std::string entry(364, '\0');
    // `b * 7 + e` makes neighbouring bytes differ, so a shift of even one byte shows.
    for (std::size_t b = 0; b < 364; ++b) entry[b] = static_cast<char>(b * 7 + e);
    old += entry;
  }
  const StepOutcome from364 = apply_step(Step::widen_stations_364, old);
  ASSERT_EQ(from364.kind, Kind::converted);
  const std::size_t n2 = 8 + 2 * kStationEntry;
  EXPECT_EQ(from364.bytes.substr(n2, 348), old.substr(8 + 2 * 364, 348));
  // Bytes 348 to 487 of the new entry are zeros, and the old tail of 16 bytes goes to 488.
  EXPECT_EQ(from364.bytes.substr(n2 + 348, 140), std::string(140, '\0'));
  EXPECT_EQ(from364.bytes.substr(n2 + 488, 16), old.substr(8 + 2 * 364 + 348, 16));
  // Each station step counts the other's old layout as already done.
  EXPECT_EQ(apply_step(Step::widen_stations_360, old).kind, Kind::already_done);
  EXPECT_EQ(apply_step(Step::widen_stations_364, from364.bytes).kind, Kind::already_done);
  // A table of neither size is not touched by either step.
  EXPECT_EQ(apply_step(Step::widen_stations_364, old.substr(0, 20000)).kind, Kind::unknown_layout);
  EXPECT_EQ(apply_step(Step::widen_stations_360, old + "x").kind, Kind::unknown_layout);
}

// A 10-byte "1.1" head, a 38-byte block of 'g', then entries of 234 bytes with a distinct pattern
// in every field.
std::string old_modem_file(std::size_t entries) {
  std::string file = head("1.1");
  file += std::string(38, 'g');
  for (std::size_t e = 0; e < entries; ++e) {
    std::string entry(234, '\0');
    // Bytes 0 to 19 hold 1 to 20, so a zero byte here would show a lost copy.
    for (std::size_t b = 0; b < 20; ++b) entry[b] = static_cast<char>(b + 1);
    put_text(entry, 20, std::string(22, '5'));  // a telephone filling its field
    for (std::size_t b = 42; b < 170; ++b) entry[b] = static_cast<char>(b);
    for (std::size_t b = 170; b < 182; ++b) entry[b] = static_cast<char>(0x40 + b - 170);
    put_text(entry, 182, "site comment");
    put_text(entry, 224, "tail");
    file += entry;
  }
  return file;
}

// A widened entry keeps bytes 0 to 169, puts a new 16-bit zero at 170, and shifts everything from
// old byte 170 on by two: 170 goes to 172, the comment at 182 to 184, and the tail at 224 to 226.
TEST(ConvtoolSteps, ModemEntriesWidenAndShortFilesFail) {
  const std::string old = old_modem_file(64);
  const StepOutcome widened = apply_step(Step::widen_modem_entries, old);
  ASSERT_EQ(widened.kind, Kind::converted);
  ASSERT_EQ(widened.bytes.size(), kModemFile);
  // The 38-byte block after the head is copied unchanged, so entries start at 48 in both layouts.
  EXPECT_EQ(widened.bytes.substr(10, 38), std::string(38, 'g'));
  const std::size_t e = 48 + 5 * kModemEntry;
  const std::size_t o = 48 + 5 * kModemOldEntry;
  EXPECT_EQ(widened.bytes.substr(e, 20), old.substr(o, 20));
  EXPECT_EQ(widened.bytes.substr(e + 20, 22), std::string(22, '5'));
  EXPECT_EQ(widened.bytes.substr(e + 42, 128), old.substr(o + 42, 128));
  EXPECT_EQ(i16_at(widened.bytes, e + 170), 0);  // station 64
  EXPECT_EQ(widened.bytes.substr(e + 172, 12), old.substr(o + 170, 12));
  EXPECT_EQ(widened.bytes.substr(e + 184, 13), std::string("site comment\0", 13));
  EXPECT_EQ(widened.bytes.substr(e + 226, 5), std::string("tail\0", 5));
  EXPECT_EQ(apply_step(Step::widen_modem_entries, widened.bytes).kind, Kind::already_done);
  // A file one entry short of 64 does not have the expected size and is refused.
  EXPECT_EQ(apply_step(Step::widen_modem_entries, old_modem_file(63)).kind, Kind::unknown_layout);
}

// The work-copy steps keep the old version text until the stamping; bytes
// 8 and 9 of the head read as zero in the new layouts.
TEST(ConvtoolSteps, WorkCopyStepsKeepTheVersionTextAndClearHeadBytesEightAndNine) {
  const std::string oldest = oldest_messages();
  const std::string old_messages = apply_step(Step::widen_messages, oldest).bytes;
  const struct {
    Step step;
    std::string file;
  } cases[] = {
      {Step::widen_messages, oldest},
      {Step::message_bodies, old_messages},
      {Step::widen_modem_entries, old_modem_file(64)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    std::string file = c.file;
    // Writes "1.1" with bytes 8 and 9 set to 0x12 and 0x34, so clearing them can be seen.
    put_text(file, 0, std::string("1.1\0\0\0\0\0\x12\x34", 10));
    const StepOutcome out = apply_step(c.step, file);
    ASSERT_EQ(out.kind, Kind::converted);
    EXPECT_EQ(out.bytes.substr(0, 8), file.substr(0, 8));
    EXPECT_EQ(out.bytes.substr(8, 2), std::string(2, '\0'));
  }
}

// A 12-byte head ("2.2" with the 16-bit value 65 at byte 10), then kRelayBlocks blocks of 100
// records of 102 bytes each.
TEST(ConvtoolSteps, RelayBlocksGrowOnceOnly) {
  std::string old = head("2.2");
  old.resize(12);
  put_i16(old, 10, 65);
  for (std::size_t b = 0; b < kRelayBlocks; ++b) {
    for (std::size_t r = 0; r < 100; ++r) {
      std::string record(102, '\0');
      // Each record carries 1 at byte 0, its block at byte 2 and its index at byte 6, so a
      // misplaced record would show.
      put_i16(record, 0, 1);
      put_i16(record, 2, static_cast<std::int16_t>(b));
      put_i16(record, 6, static_cast<std::int16_t>(r));
      old += record;
    }
  }
  ASSERT_EQ(old.size(), kRelayOldFile);
  const StepOutcome widened = apply_step(Step::widen_relays, old);
  ASSERT_EQ(widened.kind, Kind::converted);
  ASSERT_EQ(widened.bytes.size(), kRelayFile);
  // Blocks grow to 600 records, so block 4 starts at 12 + 4 × 600 × 102 in the new file.
  const std::size_t block4 = 12 + 4 * 600 * 102;
  EXPECT_EQ(widened.bytes.substr(block4, 100 * 102), old.substr(12 + 4 * 100 * 102, 100 * 102));
  // The first appended record follows the 100 copied ones. Blank records hold 0 at byte 0, 1 at
  // byte 2 and 1 at byte 8.
  const std::size_t blank = block4 + 100 * 102;
  EXPECT_EQ(i16_at(widened.bytes, blank), 0);
  EXPECT_EQ(i16_at(widened.bytes, blank + 2), 1);
  EXPECT_EQ(i16_at(widened.bytes, blank + 8), 1);
  EXPECT_EQ(apply_step(Step::widen_relays, widened.bytes).kind, Kind::already_done);
  // One byte short of the old size is refused.
  EXPECT_EQ(apply_step(Step::widen_relays, old.substr(0, kRelayOldFile - 1)).kind, Kind::unknown_layout);
}

// ---------------------------------------------------------------- tables grown to their limit

TEST(ConvtoolSteps, TablesGrowToTheirLimitWithBlankEntries) {
  // Each table grows to a fixed count of entries: 600 for the file master and its comments, 2000
  // for triggers, events and event comments, and 600 for records. A table at or above its count,
  // such as 601 entries, is left alone.
  const struct {
    Step step;
    std::size_t entry;
    std::size_t head;
    std::size_t entries;
    std::size_t appended;
  } cases[] = {
      {Step::grow_file_master, kFileMasterEntry, 10, 599, 1},
      {Step::grow_file_master, kFileMasterEntry, 10, 600, 0},
      {Step::grow_file_master, kFileMasterEntry, 10, 601, 0},
      {Step::grow_file_triggers, 110, 10, 1999, 1},
      {Step::grow_file_triggers, 110, 10, 100, 1900},
      {Step::grow_file_events, 10256, 10, 100, 1900},
      {Step::grow_file_master_comments, 33, 0, 100, 500},
      {Step::grow_file_event_comments, 33, 0, 2000, 0},
      {Step::grow_records, 24, 0, 0, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(step_info(c.step).file) + " " + std::to_string(c.entries));
    // Filled with 'q' so the kept prefix can be told apart from the appended blanks.
    const std::string file(c.head + c.entries * c.entry, 'q');
    const StepOutcome grown = apply_step(c.step, file);
    if (c.appended == 0) {
      EXPECT_EQ(grown.kind, Kind::already_done);
      continue;
    }
    ASSERT_EQ(grown.kind, Kind::converted);
    ASSERT_EQ(grown.bytes.size(), file.size() + c.appended * c.entry);
    EXPECT_EQ(grown.bytes.substr(0, file.size()), file);
    // Running the step again on its own output is a no-op.
    EXPECT_EQ(apply_step(c.step, grown.bytes).kind, Kind::already_done);
  }

  // The blank entries as their editors make them.
  const std::string master = apply_step(Step::grow_file_master, std::string(10, '\0')).bytes;
  const std::size_t m = 10 + 0;  // a file of its head alone counts no entry
  EXPECT_EQ(i16_at(master, m + 258), 1);
  EXPECT_EQ(master.substr(m + 264, 3), std::string("-1\0", 3));
  EXPECT_EQ(i16_at(master, m + 272), -1);
  const std::string triggers = apply_step(Step::grow_file_triggers, std::string(10, '\0')).bytes;
  EXPECT_EQ(i16_at(triggers, 10 + 4), 1);
  EXPECT_EQ(triggers.substr(10 + 12, 3), std::string("M0\0", 3));
  EXPECT_EQ(triggers.substr(10 + 34, 3), std::string("R0\0", 3));
  EXPECT_EQ(triggers.substr(10 + 44, 2), std::string("0\0", 2));
  const std::string events = apply_step(Step::grow_file_events, std::string(10, '\0')).bytes;
  // The last of the blank event's items: a 16-byte lead and then 256 items of 40 bytes make the
  // 10256-byte entry, and the last item starts at 16 + 255 × 40.
  const std::size_t item = 10 + 16 + 255 * 40;
  EXPECT_EQ(i16_at(events, item + 6), 1);
  EXPECT_EQ(events.substr(item + 10, 2), std::string("0\0", 2));
  EXPECT_EQ(i16_at(events, item + 18), 1);
}

// The value field sits at byte 264 of each 100-entry master file entry.
TEST(ConvtoolSteps, EmptyFileMasterValuesAreMarked) {
  std::string file = head("1.0") + std::string(100 * kFileMasterEntry, '\0');
  const auto value = [](std::size_t n) { return 10 + n * kFileMasterEntry + 264; };
  put_text(file, value(0), "None");
  put_text(file, value(1), "12");
  put_text(file, value(2), "Non");
  // entry 3 empty
  const StepOutcome marked = apply_step(Step::mark_empty_values, file);
  ASSERT_EQ(marked.kind, Kind::converted);
  // Only an exact "None" or an empty value becomes "-1". The rest of "None" is cleared, while
  // "Non" and "12" stay as written.
  EXPECT_EQ(marked.bytes.substr(value(0), 4), std::string("-1\0\0", 4));
  EXPECT_EQ(marked.bytes.substr(value(1), 4), std::string("12\0\0", 4));
  EXPECT_EQ(marked.bytes.substr(value(2), 4), std::string("Non\0", 4));
  EXPECT_EQ(marked.bytes.substr(value(3), 4), std::string("-1\0\0", 4));
  // A current file is not marked again; a short old one is refused.
  std::string current = file;
  put_text(current, 0, "2.8");
  // A "2.8" head counts as done, whatever the values hold.
  EXPECT_EQ(apply_step(Step::mark_empty_values, current).kind, Kind::already_done);
  // 5000 bytes cannot hold the head and 100 entries, so the file is refused.
  EXPECT_EQ(apply_step(Step::mark_empty_values, file.substr(0, 5000)).kind, Kind::unknown_layout);
}

// A caller that keeps one buffer for every step gets the files a fresh
// buffer gives, whatever the buffer held, and gets it back empty from a
// step that makes no file.
TEST(ConvtoolSteps, StepsMakeTheSameFilesInKeptStorage) {
  // The cases mix converted, already-done and refused outcomes, so each kind is checked with a
  // reused buffer.
  const std::string oldest = oldest_messages();
  const std::string values = head("1.0") + std::string(100 * kFileMasterEntry, '\0');
  const struct {
    Step step;
    std::string file;
  } cases[] = {
      {Step::widen_messages, oldest},
      {Step::message_bodies, apply_step(Step::widen_messages, oldest).bytes},
      {Step::mark_empty_values, values},
      {Step::mark_empty_values, apply_step(Step::mark_empty_values, values).bytes},
      {Step::widen_stations_360, head("1.1", 8) + std::string(64 * kStationOldestEntry, 's')},
      {Step::widen_stations_364, head("2.1", 8) + std::string(kStations * kStationOldEntry, 's')},
      {Step::widen_modem_entries, old_modem_file(64)},
      {Step::widen_modem_entries, old_modem_file(63)},
      {Step::grow_file_master, std::string(10 + 3 * kFileMasterEntry, 'q')},
      {Step::grow_file_triggers, std::string(10, 'q')},
      {Step::grow_file_event_comments, std::string(2000 * 33, 'q')},
      {Step::widen_relays, head("2.2", 12) + std::string(kRelayOldFile - 12, 'r')},
  };
  // Larger than any file and full of a byte no step writes.
  std::string storage(kMessageFile + 100, 'Z');
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(step_info(c.step).file) + " of " + std::to_string(c.file.size()) + " bytes");
    const StepOutcome fresh = apply_step(c.step, c.file);
    // The buffer moves into the step and comes back as the outcome's bytes.
    StepOutcome kept = apply_step(c.step, c.file, std::move(storage));
    EXPECT_EQ(kept.kind, fresh.kind);
    EXPECT_EQ(kept.bytes.size(), fresh.bytes.size());
    EXPECT_TRUE(kept.bytes == fresh.bytes);
    // Takes the buffer back and refills it with 'Z' at a size of at least its capacity, so the
    // next step gets stale content of full length.
    storage = std::move(kept.bytes);
    storage.assign(std::max(storage.capacity(), kMessageFile + 100), 'Z');
  }
}

TEST(ConvtoolSteps, ChainsFollowTheFolderClass) {
  // Class 0 gets the relay widening alone. Classes 1 and 2 share a 13-step chain, and classes 5
  // and 7 share an 8-step chain.
  EXPECT_EQ(chain_for_class(0), std::vector<Step>{Step::widen_relays});
  EXPECT_EQ(chain_for_class(4).front(), Step::message_bodies);
  EXPECT_EQ(chain_for_class(3).front(), Step::widen_stations_360);
  EXPECT_EQ(chain_for_class(1), chain_for_class(2));
  EXPECT_EQ(chain_for_class(5), chain_for_class(7));
  EXPECT_EQ(chain_for_class(5).size(), 8u);
  EXPECT_EQ(chain_for_class(2).size(), 13u);
}

TEST(ConvtoolSteps, StampingWritesTheVersionWhereEachFileKeepsIt) {
  // The version is written at byte 0 for W_SOUND.PLC and after "PLC" for W_DLUDATA.PLC. Every
  // other byte is kept.
  EXPECT_EQ(stamped("W_SOUND.PLC", std::string("1.1\0\0\0\0\0ABrest", 14)), std::string("2.8\0\0\0\0\0ABrest", 14));
  EXPECT_EQ(stamped("W_DLUDATA.PLC", std::string("PLC1.1\0\0\x01\x02", 10)), std::string("PLC2.8\0\0\x01\x02", 10));
  // A text shorter than the head comes back unchanged.
  EXPECT_EQ(stamped("W_SOUND.PLC", "1.1"), "1.1");  // no whole head: nothing written
}

// ---------------------------------------------------------------- default files

TEST(ConvtoolDefaults, DataLoggerAndFtpFilesHoldTheirDefaults) {
  const std::string loggers = default_datalogger_file();
  // 25970 = 20 + 550 + 254 × 100: a 20-byte start, 550 bytes of settings, and 254 units of 100
  // bytes.
  ASSERT_EQ(loggers.size(), 25970u);
  // The head ends in bytes 0 and 1, unlike the cleared bytes 8 and 9 of converted files.
  EXPECT_EQ(loggers.substr(0, 10), std::string("PLC2.8\0\0\x00\x01", 10));
  EXPECT_EQ(i16_at(loggers, 10), 254);
  EXPECT_EQ(i16_at(loggers, 20 + 11), 90);
  EXPECT_EQ(i16_at(loggers, 20 + 17), 181);
  // Unit 254 is at index 253, so it starts at 20 + 550 + 253 × 100 and is the last one in the
  // file.
  const std::size_t unit254 = 20 + 550 + 253 * 100;
  EXPECT_EQ(i16_at(loggers, unit254), 254);
  EXPECT_EQ(i16_at(loggers, unit254 + 57), 9094);
  EXPECT_EQ(i16_at(loggers, unit254 + 74), 5);
  EXPECT_EQ(loggers[unit254 + 66], 1);

  const std::string ftp = default_ftp_download_file();
  // 150070 = 70 + 1500 × 100: a 70-byte start whose bytes 20 to 69 are zero, then 1500 entries of
  // 100 bytes.
  ASSERT_EQ(ftp.size(), 150070u);
  EXPECT_EQ(i16_at(ftp, 10), 1500);
  EXPECT_EQ(ftp.substr(20, 50), std::string(50, '\0'));
  // The last entry, index 1499, holds 1 at byte 82 and 0 at byte 80.
  EXPECT_EQ(i16_at(ftp, 70 + 1499 * 100 + 82), 1);
  EXPECT_EQ(i16_at(ftp, 70 + 1499 * 100 + 80), 0);
}

}  // namespace
}  // namespace convtool
