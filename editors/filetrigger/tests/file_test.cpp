// W_FlTrig.plc through evfiletrig's list: the record and its line, what a
// read puts right, the 2000 lines, and the save's change check under the
// shared file lock between processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "editor_file_testing.h"
#include "editorshared/list_model.h"
#include "filelock/file_lock.h"
#include "platform/text.h"
#include "records/filetrig_codec.h"
#include "records/filetrig_texts.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "windows/change_guard.h"

namespace {

using namespace evfiletrig;
using editorshared::Answer;
using editorshared::ListModel;
using editorshared::TriggerEntry;

// The file is kHead header bytes followed by fixed records; 220010 = 10 + 2000 records, so each
// record is 110 bytes, and tests below rely on kFileBytes == kHead + 2000 * kRecord.
constexpr std::size_t kHead = 10;
constexpr std::size_t kRecord = sizeof(FileTriggerRecord);
constexpr std::size_t kFileBytes = 220010;

// Texts the codec compares against are CP932 bytes; value() expects the conversion to succeed.
std::string cp932(const char* utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

// Zero-fills the whole field first, then copies at most N bytes, so a text of exactly N bytes
// leaves no NUL, which the 40-byte message test relies on.
template <std::size_t N>
void set(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  if (!text.empty()) std::memcpy(field, text.data(), std::min(text.size(), N));
}

// A record as another program may have written it.
FileTriggerRecord record(const char* trigger, const char* contact, const char* event,
                         std::string_view message = {}) {
  // Zero-initialised: only flags, stations and device texts are set and every kind and number
  // field stays 0, so a read has to derive them from the texts.
  FileTriggerRecord r{};
  r.enabled = 1;
  r.station = 1;
  set(r.trigger_device, trigger);
  r.relay_flag = 1;
  r.relay_station = 3;
  set(r.relay_device, contact);
  r.event_flag = 1;
  set(r.event_number, event);
  set(r.message, message);
  return r;
}

// The struct's raw in-memory bytes, the form in which the codec and the file take records.
std::string bytes_of(const FileTriggerRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

std::string file_of(const std::vector<FileTriggerRecord>& records) {
  // Header from the shared settings writer, then the records back to back.
  std::string bytes = editorshared_test::settings_bytes("2.8", 0, "");
  for (const FileTriggerRecord& r : records) bytes += bytes_of(r);
  return bytes;
}

// memcpy avoids an unaligned read; the word is in host byte order, like the records written by
// bytes_of.
std::int16_t word_at(const std::string& bytes, std::size_t at) {
  std::int16_t w = 0;
  std::memcpy(&w, bytes.data() + at, sizeof w);
  return w;
}

TEST(FileTriggerCodec, AReadPutsRightWhatNamesNoDeviceAndKeepsTheRest) {
  const FileTriggerCodec codec;
  struct Case {
    const char* trigger;
    const char* contact;
    const char* event;
    const char* shown[3];        // texts
    std::int16_t pairs[6];       // kinds and numbers
  } cases[] = {
      {"M10F", "Y21", "15", {"M10F", "Y21", "V15"}, {18, 175, 2, 33, 22, 21}},
      {"Q12", "R0", "0", {"V0", "R0", "V0"}, {22, 0, 1, 0, 22, 0}},
      // The special R relays are never a notify contact.
      {"V3", "R9000", "1", {"V3", "R0", "V1"}, {22, 3, 1, 0, 22, 1}},
      {"M0", "??", "ZZ", {"M0", "R0", "V0"}, {18, 0, 1, 0, 22, 0}},
      {"", "", "", {"V0", "R0", "V0"}, {22, 0, 1, 0, 22, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger);
    // Each case reads a fresh record straight from bytes, with no line in between.
    const TriggerEntry e = codec.entry_of_record(bytes_of(record(c.trigger, c.contact, c.event)));
    EXPECT_EQ(e.trigger_text, c.shown[0]);
    EXPECT_EQ(e.contact_text, c.shown[1]);
    EXPECT_EQ(e.event_text, c.shown[2]);
    EXPECT_EQ((std::vector<int>{e.trigger_kind, e.trigger_number, e.contact_kind,
                                e.contact_number, e.event_kind, e.event_number}),
              (std::vector<int>(c.pairs, c.pairs + 6)));
  }
}

TEST(FileTriggerCodec, ARecordGoesThroughItsLineWithEveryFieldInPlace) {
  const FileTriggerCodec codec;
  // A message of 40 double-byte bytes fills its field: no NUL behind it.
  const std::string message = cp932("ｱ") + std::string(19, 'x') + cp932("日本語") + "0123456789abcd";
  // The half-width kana is one CP932 byte and the three kanji two each, so 1 + 19 + 6 + 14 = 40
  // bytes fill the field.
  ASSERT_EQ(message.size(), 40u);
  FileTriggerRecord r = record("M10F", "Y21", "15", message);
  // Even though the column cannot show 200, the round trip below must still give 200 back.
  r.station = 200;  // wider than its column
  for (const int network_type : {2, editorshared::kVolkaNetworkType}) {
    SCOPED_TRACE(network_type);
    // Index 1999 is the last of the 2000 lines and is shown as line number 2000 in the first six
    // columns.
    const std::string line = codec.line_of(bytes_of(r), 1999, network_type);
    EXPECT_EQ(line.size(), editorshared::kTriggerLineBytes);
    EXPECT_EQ(line.substr(0, 6), "2000  ");
    EXPECT_EQ(line.substr(43, 40), message) << "the message column stays in place";
    // true marks the line as selected, which the record stores as enabled = 1.
    const std::string back = codec.record_of(line, true);
    const FileTriggerRecord b = record_from_bytes(back);
    EXPECT_EQ(b.enabled, 1);
    EXPECT_EQ(b.trigger_kind, settingsfiles::kFileTriggerRelay);
    EXPECT_EQ(b.station, 200);
    EXPECT_STREQ(b.trigger_number, "10F");
    EXPECT_STREQ(b.trigger_device, "M10F");
    EXPECT_EQ(b.relay_station, 3);
    // The relay name holds only the device letter and a NUL, while the number and the whole device
    // text sit in their own fields.
    EXPECT_EQ(std::string(b.relay_name, 2), std::string("Y\0", 2));
    EXPECT_STREQ(b.relay_number, "21");
    EXPECT_STREQ(b.relay_device, "Y21");
    // The event field keeps its NUL padding and stores the bare number text, not V15.
    EXPECT_EQ(std::string(b.event_number, 4), std::string("15\0\0", 4));
    EXPECT_EQ(std::string(b.message, 40), message);
    // The reserved word at this offset is written as 0.
    EXPECT_EQ(word_at(back, settingsfiles::kFileTriggerReservedOffset), 0);
    // And again: a line of the saved record is the same line.
    EXPECT_EQ(codec.line_of(back, 1999, network_type), line);
  }
}

TEST(FileTriggerCodec, TheLineShowsWhatIsSwitchedOnAndTheMessageTrimmed) {
  const FileTriggerCodec codec;
  const std::string golden = std::string("   1  M0     ") + std::string(6, ' ') +
                             "  1  R0       V0        " + std::string(80, ' ') + " " +
                             "    18      0      1      1      1      1      0      1     22      0 " +
                             "R0    V0   ";
  EXPECT_EQ(codec.line_of(codec.blank_record(), 0, 2), golden);
  FileTriggerRecord r = record("V7", "R21", "3", "  spaced out  ");
  r.relay_flag = 0;
  // Only exactly 1 counts as enabled, so 2 reads as off.
  r.enabled = 2;  // not exactly 1: not enabled
  const std::string line = codec.line_of(bytes_of(r), 0, 2);
  // With relay_flag 0 the contact column is blank, and event 3 shows as V3.
  EXPECT_EQ(line.substr(0, 43), "   1  V7                         V3        ");
  EXPECT_FALSE(codec.enabled(bytes_of(r)));
  // false saves the line unselected, so enabled becomes 0.
  const FileTriggerRecord b = record_from_bytes(codec.record_of(line, false));
  EXPECT_EQ(b.enabled, 0);
  EXPECT_EQ(b.relay_flag, 0);
  EXPECT_STREQ(b.relay_device, "R21") << "a contact switched off is kept";
  // The message loses its blanks on both sides.
  EXPECT_STREQ(b.message, "spaced out");
}

class FileTriggerFile : public editorshared_test::EditorFileTest {
 protected:
  FileTriggerFile() : EditorFileTest(identity(), "W_FlTrig.plc", kRecord) {}

  FileTriggerCodec codec_;
  // A 300 ms wait for the shared lock keeps the reader-timeout test short.
  ChangeGuard guard_{session_, "caption", 300};
  // Giving the list the guard routes its loads and saves through ChangeGuard's lock and change
  // check.
  ListModel list_{codec_, list_setup(), session_, &guard_};
};

TEST_F(FileTriggerFile, AMissingFileGives2000DefaultLinesAndAsksAtTheClose) {
  // With no file at load, the guard remembers none, so a save that still finds none asks no change
  // question.
  std::filesystem::remove(file());
  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  ASSERT_EQ(list_.line_count(), 2000u);
  // Change mode is on at once, since the defaults are not on disk yet.
  EXPECT_TRUE(list_.change_mode());
  const FileTriggerRecord d = record_from_bytes(list_.record(1999));
  EXPECT_EQ(d.enabled, 0);
  EXPECT_EQ(d.station, 1);
  EXPECT_STREQ(d.trigger_device, "M0");
  EXPECT_EQ(d.relay_flag, 1);
  EXPECT_STREQ(d.relay_device, "R0");
  EXPECT_EQ(d.event_flag, 1);
  EXPECT_STREQ(d.event_number, "0");
  // Only the close's save question is answered; the count below confirms no change question
  // followed.
  prompts_.answers = {Answer::yes};
  EXPECT_TRUE(list_.close());
  ASSERT_EQ(prompts_.asked.size(), 1u) << "the first save asks nothing more";
  // The save writes the header and all 2000 records.
  EXPECT_EQ(testsupport::read_file(file()).size(), kFileBytes);
}

TEST_F(FileTriggerFile, AShortFileIsFilledTo2000AndALongOneKeepsItsTail) {
  const FileTriggerRecord demo = record("V10", "R0", "0", "demo");
  testsupport::write_file(file(), file_of({demo, demo}));
  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  EXPECT_EQ(list_.line_count(), 2000u);
  EXPECT_FALSE(list_.change_mode());
  // Selection mirrors enabled: the demo record has enabled = 1, a default line has 0.
  EXPECT_TRUE(list_.selected(1));
  EXPECT_FALSE(list_.selected(2));
  EXPECT_EQ(list_.save(), editorshared::kFileDone);
  const std::string saved = testsupport::read_file(file());
  EXPECT_EQ(saved.size(), kFileBytes);
  // The second record is saved in its read-and-rebuilt form, with the fields the read puts right
  // filled in.
  EXPECT_EQ(saved.substr(kHead + kRecord, kRecord), codec_.record_of_entry(codec_.entry_of_record(bytes_of(demo))));

  // Records behind the 2000th are no lines, and stay as they were.
  std::vector<FileTriggerRecord> many(2001, demo);
  // Marks record 2000, the 2001st, so it can be found untouched after the save.
  std::strcpy(many[2000].message, "beyond");
  testsupport::write_file(file(), file_of(many));
  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  EXPECT_EQ(list_.line_count(), 2000u);
  list_.set_selected(0, false);
  EXPECT_EQ(list_.save(), editorshared::kFileDone);
  const std::string kept = testsupport::read_file(file());
  EXPECT_EQ(kept.size(), kFileBytes + kRecord);
  // Bytes past the 2000 lines are written back exactly as they were read.
  EXPECT_EQ(kept.substr(kFileBytes), bytes_of(many[2000]));
  EXPECT_EQ(word_at(kept, kHead), 0);
}

TEST_F(FileTriggerFile, TheFixtureWritersFileIsSavedByteForByteAndExportedWhole) {
  const std::string before = testsupport::read_file(file());
  ASSERT_EQ(before.size(), kFileBytes);
  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  EXPECT_FALSE(list_.change_mode());
  // Off and then on again: both are real saves, and the second restores the fixture's bytes
  // exactly.
  list_.set_selected(0, false);
  ASSERT_EQ(list_.save(), editorshared::kFileDone);
  list_.set_selected(0, true);
  ASSERT_EQ(list_.save(), editorshared::kFileDone);
  EXPECT_TRUE(testsupport::read_file(file()) == before);
  // replaced() remembers the file just written, so the next save sees no change by another
  // program.
  EXPECT_TRUE(prompts_.asked.empty()) << "its own saves are no change by another program";

  list_.export_csv();
  ASSERT_EQ(neighbours_.exports.size(), 1u);
  EXPECT_EQ(neighbours_.exports[0].kind, 5);
  // The kind 5 export gets all 2000 records: the file's bytes after the header.
  EXPECT_EQ(neighbours_.exports[0].count, 2000);
  EXPECT_TRUE(neighbours_.exports[0].records == before.substr(kHead));
}

// Another program's rewrite after the load: the same size, within the same
// second, the file replaced as the suite's writers replace files.
void rewrite_behind(const std::filesystem::path& file) {
  // Changes one byte of the first record and keeps the size and the mtime to the nanosecond; the
  // rename puts a new file in place, so only the inode differs from what the load remembered.
  std::string bytes = testsupport::read_file(file);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  bytes[kHead + 48] = 'Z';
  const std::filesystem::path next = file.string() + ".new";
  testsupport::write_file(next, bytes);
  // Copies the old mtime into both the access and the modify time of the new file.
  const timespec times[2] = {before.st_mtim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, next.c_str(), times, 0), 0);
  std::filesystem::rename(next, file);
}

TEST_F(FileTriggerFile, AChangeByAnotherProgramAsksAndNoOrCancelWriteNothing) {
  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  list_.set_selected(5, true);
  // The rewrite runs in a child; a failed ASSERT there shows as a non-zero exit code.
  testsupport::Child other([&] {
    rewrite_behind(file());
    return testing::Test::HasFailure() ? 1 : 0;
  });
  ASSERT_EQ(other.wait(), 0);
  const std::string theirs = testsupport::read_file(file());

  // The first save gets No and the second Cancel; each save asks the change question once.
  prompts_.answers = {Answer::no, Answer::cancel};
  EXPECT_EQ(list_.save(), editorshared::kFileDeclinedNo);
  // No is a declined save, not an error, so the status line stays empty.
  EXPECT_EQ(list_.status().text, "");
  EXPECT_EQ(list_.save(), editorshared::kFileDeclinedCancel);
  ASSERT_EQ(prompts_.asked.size(), 2u);
  EXPECT_EQ(prompts_.asked[0].text,
            cp932("ﾌｧｲﾙ処理登録でﾌｧｲﾙﾄﾘｶﾞ設定の内容が変更されています。\r\n変更を保存しますか？"));
  EXPECT_EQ(prompts_.asked[0].buttons, editorshared::Buttons::yes_no_cancel);
  // Neither answer wrote anything: the file is still the other program's.
  EXPECT_TRUE(testsupport::read_file(file()) == theirs);
  EXPECT_EQ(list_.first_changed_line(), 5) << "the unsaved state stays";

  // Save and exit: No closes the window anyway (its close asks again),
  // Cancel keeps it.
  prompts_.answers = {Answer::no};
  // No still ends save-and-exit with true; Cancel ends it with false.
  EXPECT_TRUE(list_.save_and_exit());
  prompts_.answers = {Answer::cancel};
  EXPECT_FALSE(list_.save_and_exit());
  // The close question's Yes, then No at the change question: it stays.
  prompts_.answers = {Answer::yes, Answer::no};
  EXPECT_FALSE(list_.close());
  EXPECT_TRUE(testsupport::read_file(file()) == theirs);

  prompts_.answers = {Answer::yes};
  // Yes writes over the other program's file and clears the changed-line marker.
  EXPECT_EQ(list_.save(), editorshared::kFileDone);
  EXPECT_NE(testsupport::read_file(file()), theirs);
  EXPECT_EQ(list_.first_changed_line(), -1);
  EXPECT_EQ(list_.save(), editorshared::kFileDone) << "no question after its own save";
  // Questions asked: two saves, two save-and-exits, two at the close, one Yes, and none on the
  // last save, for 7 in all.
  EXPECT_EQ(prompts_.asked.size(), 7u);
}

TEST_F(FileTriggerFile, AFileThatAppearedAsksAndOneDeletedIsWrittenWithoutAQuestion) {
  const std::string fixture = testsupport::read_file(file());
  std::filesystem::remove(file());
  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  // The load found no file, so a file appearing now counts as a change.
  testsupport::write_file(file(), fixture);
  prompts_.answers = {Answer::cancel};
  EXPECT_EQ(list_.save(), editorshared::kFileDeclinedCancel);
  EXPECT_TRUE(testsupport::read_file(file()) == fixture);

  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  // A file deleted after the load is written without a question; asked stays at 1 from the Cancel
  // above.
  std::filesystem::remove(file());
  EXPECT_EQ(list_.save(), editorshared::kFileDone);
  EXPECT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(testsupport::read_file(file()).size(), kFileBytes);
}

TEST_F(FileTriggerFile, TheLockIsFreeWhileTheQuestionIsUpAndANewChangeAsksAgain) {
  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  list_.set_selected(9, true);
  testsupport::Child first([&] {
    rewrite_behind(file());
    return testing::Test::HasFailure() ? 1 : 0;
  });
  ASSERT_EQ(first.wait(), 0);
  int rewrites = 0;
  // Runs while each question is shown; only the first question starts a writer.
  prompts_.while_asked = [&](const editorshared::Prompt&) {
    if (rewrites++ > 0) return;
    // Another writer gets the lock at once while the box is up.
    testsupport::Child writer([&] {
      // Wait 0: the writer gets the lock only if ChangeGuard released it while asking; otherwise
      // it exits with 2.
      filelock::FileLock lock(filelock::kFileTriggersLock, filelock::Side::write, 0);
      if (!lock) return 2;
      // A rewrite of its own time (the first one kept the file's).
      std::string bytes = testsupport::read_file(file());
      bytes[kHead + 49] = 'Y';
      const std::filesystem::path next = file().string() + ".next";
      testsupport::write_file(next, bytes);
      std::filesystem::rename(next, file());
      return 0;
    });
    EXPECT_EQ(writer.wait(), 0);
  };
  // Yes to the first change, and Yes again to the change the writer made while the first question
  // was up.
  prompts_.answers = {Answer::yes, Answer::yes};
  EXPECT_EQ(list_.save(), editorshared::kFileDone);
  EXPECT_EQ(prompts_.asked.size(), 2u) << "the second change is asked about too";
  // Record 9's first word is its enabled flag, which reads 1 after the save.
  EXPECT_EQ(word_at(testsupport::read_file(file()), kHead + 9 * kRecord), 1);
}

// A child that holds the read side of the lock until told to leave.
struct Reader {
  testsupport::Pipe holding, leave;
  // Holds the read side, signals, then waits up to 60 s to be told to leave.
  testsupport::Child child{[this] {
    filelock::FileLock lock(filelock::kFileTriggersLock, filelock::Side::read);
    if (!lock) return 1;
    holding.send();
    leave.receive(60000);
    return 0;
  }};
  // False if the child did not get the lock within 30 s.
  bool wait_holding() { return holding.receive(30000).has_value(); }
};

TEST_F(FileTriggerFile, ASaveWaitsForAReaderOfTheLockAndEndsWhenItLeaves) {
  // Uses the default wait instead of 300 ms, so the save outlasts the reader's hold.
  ChangeGuard patient(session_, "caption");
  ListModel list(codec_, list_setup(), session_, &patient);
  ASSERT_EQ(list.load(), ListModel::Loaded::shown);
  list.set_selected(7, true);
  const std::string before = testsupport::read_file(file());
  Reader reader;
  ASSERT_TRUE(reader.wait_holding());
  // The save runs in a child so the test can watch it block.
  testsupport::Child writer([&] { return list.save() == editorshared::kFileDone ? 0 : 1; });
  // Still waiting while the reader holds the lock.
  EXPECT_FALSE(writer.wait(200).has_value());
  EXPECT_TRUE(testsupport::read_file(file()) == before);
  reader.leave.send();
  EXPECT_EQ(reader.child.wait(), 0);
  EXPECT_EQ(writer.wait(), 0);
  EXPECT_EQ(word_at(testsupport::read_file(file()), kHead + 7 * kRecord), 1);
}

TEST_F(FileTriggerFile, AReaderHoldingPastTheWaitGivesMinus5AndTheFileStays) {
  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  list_.set_selected(7, true);
  const std::string before = testsupport::read_file(file());
  Reader reader;
  ASSERT_TRUE(reader.wait_holding());
  // The 300 ms guard gives up while the reader still holds the lock: access denied, nothing
  // written, the changed line kept, and a red status naming the function.
  EXPECT_EQ(list_.save(), editorshared::kFileAccessDenied);
  EXPECT_NE(list_.status().text.find("(fncUpdateFileTriggerText)"), std::string::npos)
      << list_.status().text;
  EXPECT_EQ(list_.status().colour, editorshared::StatusColour::red);
  EXPECT_TRUE(testsupport::read_file(file()) == before);
  EXPECT_EQ(list_.first_changed_line(), 7);
  reader.leave.send();
  EXPECT_EQ(reader.child.wait(), 0);
}

}  // namespace
