// The settings files of the editors, read and rewritten: heads, whole
// records, the bytes behind the records, failures and the guard.
#include <gtest/gtest.h>

#include <cerrno>

#include "editor_testing.h"
#include "editorshared/settings_file.h"
#include "settingsfiles/event_files.h"
#include "testsupport/environment.h"

namespace {

using namespace editorshared;
using editorshared_test::settings_bytes;
using settingsfiles::SoundRecord;

// Record size of the sound settings files; the size checks below take the head before the records
// to be 10 bytes.
constexpr std::size_t kSize = sizeof(SoundRecord);

// A zeroed sound record holding the given station and trigger kind 18, as raw bytes.
std::string record_bytes(std::int16_t station) {
  SoundRecord r{};
  r.station = station;
  r.trigger_kind = 18;
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

class SettingsFileTest : public testing::Test {
 protected:
  std::filesystem::path file_ = testsupport::make_temp_dir("work") / "W_Sound.plc";
  // Only the critical group is filled, because compose_error takes its first text as the head of
  // each error.
  EditorMessages messages_{MessageTexts{{}, {}, {"Unexpected."}, {}}};
  SettingsFile<SoundRecord> settings_{file_, messages_};
};

// A missing file and another version give no records, and the version text is kept as written,
// "2.80" included. Trailing bytes shorter than a record add none. A file of only the version text
// reads as done with no records.
TEST_F(SettingsFileTest, HeadsAndCounts) {
  const std::string tail100(100, '\x7f');
  const struct {
    std::string bytes;  // empty: no file
    int result;
    std::string version;
    std::size_t count;
  } cases[] = {
      {{}, kFileMissing, "", 0},
      {settings_bytes("2.7", 100, record_bytes(1)), kFileOtherVersion, "2.7", 0},
      {settings_bytes("2.80", 100, record_bytes(1)), kFileDone, "2.80", 100},
      {settings_bytes("2.8", 250, record_bytes(1), tail100), kFileDone, "2.8", 250},
      {settings_bytes("2.8", 250, record_bytes(1), std::string(200, 'x')), kFileDone, "2.8",
       250},  // no phantom
      {settings_bytes("2.8", 0, ""), kFileDone, "2.8", 0},
      {"2.8", kFileDone, "2.8", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    std::filesystem::remove(file_);
    if (!c.bytes.empty()) testsupport::write_file(file_, c.bytes);
    const auto read = settings_.read("fncReadSoundText");
    EXPECT_EQ(read.result, c.result);
    EXPECT_EQ(read.version_text, c.version);
    EXPECT_EQ(read.records.size(), c.count);
  }
}

// Record 249 changes and the 100 bytes after the records survive, while the head is written back
// as "2.8" though the file said "2.80".
TEST_F(SettingsFileTest, ARewriteKeepsTheBytesBehindTheRecords) {
  const std::string tail(100, '\x7f');
  testsupport::write_file(file_, settings_bytes("2.80", 250, record_bytes(1), tail));
  auto read = settings_.read("fncReadSoundText");
  ASSERT_EQ(read.result, kFileDone);
  read.records[249].station = 9;
  ASSERT_EQ(settings_.rewrite(read.records, "fncUpdateSoundText"), kFileDone);
  const std::string expected = settings_bytes("2.8", 249, record_bytes(1)) + record_bytes(9) + tail;
  EXPECT_EQ(testsupport::read_file(file_), expected);

  // More records than the file held: they cover the old bytes.
  read.records.resize(300, read.records[0]);
  // 300 records outgrow the old 250 records plus the 100-byte tail, so the size is exactly head
  // plus records with no stray bytes.
  ASSERT_EQ(settings_.rewrite(read.records, "fncUpdateSoundText"), kFileDone);
  EXPECT_EQ(std::filesystem::file_size(file_), 10 + 300 * kSize);
}

// A file that did not exist gets the head and the records only.
TEST_F(SettingsFileTest, ANewFileIsHeadAndRecords) {
  const std::vector<SoundRecord> records(3, SoundRecord{});
  ASSERT_EQ(settings_.rewrite(records, "fncUpdateSoundText"), kFileDone);
  EXPECT_EQ(testsupport::read_file(file_), settings_bytes("2.8", 3, std::string(kSize, '\0')));
}

// The parent folder is missing, so the write fails with ENOENT; the check is that the error starts
// with the composed prefix and that no file is created.
TEST_F(SettingsFileTest, AFailedRewriteSaysWhyAndLeavesNothing) {
  SettingsFile<SoundRecord> nowhere(file_.parent_path() / "missing" / "W_Sound.plc", messages_);
  const std::vector<SoundRecord> records(1, SoundRecord{});
  EXPECT_EQ(nowhere.rewrite(records, "fncUpdateSoundText"), kFileFailed);
  EXPECT_EQ(messages_.last_error().rfind(
                "Unexpected.(fncUpdateSoundText) " + std::to_string(ENOENT) + "[", 0),
            0u)
      << messages_.last_error();
  EXPECT_FALSE(std::filesystem::exists(nowhere.path()));
}

// Logs every enter and leave; a non-zero refuse_with makes each enter fail with that errno.
class ScriptedGuard : public FileGuard {
 public:
  platform::Status enter_read() override { return enter("read"); }
  void leave_read() override { calls.push_back("leave read"); }
  platform::Status enter_write() override { return enter("write"); }
  void leave_write() override { calls.push_back("leave write"); }

  int refuse_with = 0;
  std::vector<std::string> calls;

 private:
  platform::Status enter(const std::string& side) {
    calls.push_back("enter " + side);
    if (refuse_with != 0) return platform::make_error("the file is locked", refuse_with);
    return {};
  }
};

TEST_F(SettingsFileTest, TheGuardIsHeldAroundReadAndRewrite) {
  ScriptedGuard guard;
  SettingsFile<SoundRecord> guarded(file_, messages_, &guard);
  const std::vector<SoundRecord> records(2, SoundRecord{});
  ASSERT_EQ(guarded.rewrite(records, "fncUpdateSoundText"), kFileDone);
  ASSERT_EQ(guarded.read("fncReadSoundText").result, kFileDone);
  // A write and then a read each enter once and leave once, in that order.
  EXPECT_EQ(guard.calls,
            (std::vector<std::string>{"enter write", "leave write", "enter read", "leave read"}));

  // ETIMEDOUT and EACCES map to access denied, while EIO gives a plain failure.
  const struct {
    int code;
    int result;
  } refusals[] = {{ETIMEDOUT, kFileAccessDenied}, {EACCES, kFileAccessDenied}, {EIO, kFileFailed}};
  const std::string before = testsupport::read_file(file_);
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.code);
    guard.refuse_with = r.code;
    guard.calls.clear();
    EXPECT_EQ(guarded.rewrite(std::vector<SoundRecord>(5, SoundRecord{}), "fncUpdateSoundText"),
              r.result);
    EXPECT_EQ(guarded.read("fncReadSoundText").result, r.result);
    // A refused enter is never followed by its leave, and the guard's text appears in the error.
    EXPECT_EQ(guard.calls,
              (std::vector<std::string>{"enter write", "enter read"}));  // never left unentered
    EXPECT_NE(messages_.last_error().find("[the file is locked]"), std::string::npos);
  }
  // None of the refused writes changed the file.
  EXPECT_EQ(testsupport::read_file(file_), before);
}

// The head claims 0 records, yet the count follows the byte length: length minus the 10-byte head,
// divided by the record size. A partial record is dropped, and lengths up to 10 give none.
TEST(ParseSettings, WholeRecordsOnlyWhateverTheLength) {
  for (std::size_t length :
       {0u, 3u, 9u, 10u, 11u, 10u + 317u, 10u + 318u, 10u + 318u + 159u, 10u + 318u + 160u}) {
    const std::string bytes =
        settings_bytes("2.8", 0, "") + std::string(length > 10 ? length - 10 : 0, 'r');
    const ParsedSettings parsed =
        parse_settings(bytes.substr(0, std::max<std::size_t>(length, 0)), kSize);
    EXPECT_EQ(parsed.record_count, length > 10 ? (length - 10) / kSize : 0) << length;
    EXPECT_EQ(parsed.records.size(), parsed.record_count * kSize);
  }
}

}  // namespace
