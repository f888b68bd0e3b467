// The application-start document on real files: the default image, the
// working copy and the copy back, the CSV export, and the lock shared with
// the main program between processes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "document/win_exec_document.h"
#include "editor_testing.h"
#include "filelock/file_lock.h"
#include "mkwork/work_folder.h"
#include "settingsfiles/default_files.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;
using namespace appstart;
using settingsfiles::WinExecRecord;
using testsupport::read_file;
using testsupport::write_file;

// A 10-byte head and 100 records of 586 bytes make 58610 bytes, followed by 14 zero bytes.
constexpr std::size_t kImageBytes = 58624;

// Expected outputs kept in the APPSTART_GOLDEN folder.
std::string golden(const char* name) {
  return read_file(fs::path(APPSTART_GOLDEN) / name);
}

// Reads a native-order 16-bit word at any byte offset; memcpy avoids an unaligned read.
std::int16_t word_at(const std::string& bytes, std::size_t offset) {
  std::int16_t value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Only the permission bits; a failed stat is reported and gives 0.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

class DocumentTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder, holding the settings file and its working copy side
  // by side.
  fs::path work = testsupport::make_temp_dir("work");
  fs::path settings = work / "W_WINEXE.PLC";
  fs::path copy = work / "W_WINEXE.$P$";

  // lock_wait_ms bounds how long CopyBack waits on the lock; both folders of the Location are the
  // work folder.
  WinExecDocument document(bool volka = false, std::uint32_t lock_wait_ms = 30000) {
    return WinExecDocument(Location{work, work, volka}, lock_wait_ms);
  }
  // The start of a run: the working copy, the image, the version check.
  void load(WinExecDocument& doc) {
    // The calls must come in this order: the copy must exist before it is read, and the version is
    // read from it.
    int error = 0;
    ASSERT_TRUE(doc.PrepareWorkingCopy(error)) << error;
    ASSERT_TRUE(doc.ReadWorkingCopy(error)) << error;
    ASSERT_TRUE(doc.CheckVersion());
  }
};

// The file of a new installation: "2.8", and in each of the 100 records
// the words below; every other byte is 0.
TEST(DefaultImage, HoldsTheVersionAndTheNewEntryValuesOnly) {
  const std::string bytes = settingsfiles::default_win_exec_file();
  ASSERT_EQ(bytes.size(), kImageBytes);
  // Pairs of offset within a record and the word stored there.
  const std::pair<std::size_t, std::int16_t> words[] = {
      {2, 1}, {4, 18}, {8, 1}, {10, 1}, {12, 1}, {16, 1}};
  std::string expected(kImageBytes, '\0');
  std::memcpy(expected.data(), "2.8", 3);
  for (int entry = 0; entry < 100; ++entry) {
    for (const auto& [offset, value] : words) {
      // Record k starts at 10 + k * 586, after the head that holds the version text.
      std::memcpy(expected.data() + 10 + entry * 586 + offset, &value, sizeof value);
    }
  }
  EXPECT_EQ(bytes, expected);
  // The last record's word: 10 + 99 * 586 + 4 = 58028.
  EXPECT_EQ(word_at(bytes, 10 + 99 * 586 + 4), 18);
  // The 14 bytes after the last record end at 58624.
  EXPECT_EQ(bytes.substr(58610), std::string(14, '\0'));
}

// A missing settings file is made as the default image with mode 0600 and copied out to the
// working copy.
TEST_F(DocumentTest, AMissingFileIsCreatedAsTheDefaultOwnerOnlyAndCopiedOut) {
  auto doc = document();
  load(doc);
  EXPECT_EQ(read_file(settings), settingsfiles::default_win_exec_file());
  EXPECT_EQ(read_file(copy), read_file(settings));
  EXPECT_EQ(doc.file_version(), "2.8");
  EXPECT_EQ(mode_of(settings), 0600u);
  EXPECT_EQ(mode_of(copy), 0600u);
  EXPECT_EQ(doc.entry(0).trigger_kind, 18);
  EXPECT_EQ(doc.entry(99).relay_kind, 1);
}

TEST_F(DocumentTest, AFileOpenToOthersIsOwnerOnlyAfterASave) {
  // Left readable by others by another program or a copy: the programs it
  // names are the owner's business only.
  write_file(settings, settingsfiles::default_win_exec_file());
  write_file(copy, settingsfiles::default_win_exec_file());
  // The settings file is set to 0644 and the copy to 0777 before the run.
  fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read,
                  fs::perm_options::replace);
  fs::permissions(copy, fs::perms::all, fs::perm_options::replace);
  auto doc = document();
  load(doc);
  doc.entry(2).execute = 1;
  int error = 0;
  ASSERT_TRUE(doc.WriteWorkingCopy(error));
  // Writing the working copy leaves it owner-only, and copying back does the same for the settings
  // file.
  EXPECT_EQ(mode_of(copy), 0600u);
  ASSERT_TRUE(doc.CopyBack(true, false, error));
  EXPECT_EQ(mode_of(settings), 0600u);
  // The execute word is the first word of record 2.
  EXPECT_EQ(word_at(read_file(settings), 10 + 2 * 586), 1);
}

TEST_F(DocumentTest, AWorkingCopyLeftFromAnEarlierRunIsOverwritten) {
  std::string stored = settingsfiles::default_win_exec_file();
  // Byte 10 is the first byte of the first record.
  stored[10] = 1;  // entry 1 on
  write_file(settings, stored);
  // A stale copy of the right size but full of 'x' must be replaced by the settings file.
  write_file(copy, std::string(kImageBytes, 'x'));
  auto doc = document();
  load(doc);
  EXPECT_EQ(read_file(copy), stored);
  EXPECT_EQ(doc.entry(0).execute, 1);
}

// Any other size is not an image of this file: refused, nothing written.
TEST_F(DocumentTest, AFileOfAnotherSizeIsRefusedAndNothingIsWritten) {
  // One byte short, one byte over, and empty.
  for (std::size_t size : {kImageBytes - 1, kImageBytes + 1, std::size_t{0}}) {
    std::string stored = settingsfiles::default_win_exec_file();
    stored.resize(size, 'z');
    write_file(settings, stored);
    fs::remove(copy);
    auto doc = document();
    int error = 0;
    EXPECT_FALSE(doc.PrepareWorkingCopy(error)) << size;
    EXPECT_EQ(error, kReadFailed) << size;
    EXPECT_FALSE(fs::exists(copy)) << size;
    // With no copy made, reading fails too, and writing reports that nothing is loaded.
    EXPECT_FALSE(doc.ReadWorkingCopy(error));
    error = 0;
    EXPECT_FALSE(doc.WriteWorkingCopy(error));
    EXPECT_EQ(error, kNotLoaded);
    EXPECT_EQ(read_file(settings), stored) << size;
  }
}

TEST_F(DocumentTest, AnotherVersionIsNamedAndTheFilesStayAsTheyAre) {
  std::string stored = settingsfiles::default_win_exec_file();
  std::memcpy(stored.data(), "2.7", 3);
  write_file(settings, stored);
  auto doc = document();
  int error = 0;
  ASSERT_TRUE(doc.PrepareWorkingCopy(error));
  ASSERT_TRUE(doc.ReadWorkingCopy(error));
  // A failed version check changes neither file; the copy is left behind.
  EXPECT_FALSE(doc.CheckVersion());
  EXPECT_EQ(doc.file_version(), "2.7");
  EXPECT_EQ(read_file(settings), stored);
  EXPECT_TRUE(fs::exists(copy));  // left for the next start to overwrite
}

TEST_F(DocumentTest, AHeadThatStartsWith28IsAcceptedWhateverFollows) {
  std::string stored = settingsfiles::default_win_exec_file();
  // The check accepts "2.8" followed by any bytes, and file_version gives the whole text.
  std::memcpy(stored.data(), "2.80xyz", 7);
  write_file(settings, stored);
  auto doc = document();
  load(doc);
  EXPECT_EQ(doc.file_version(), "2.80xyz");
}

TEST_F(DocumentTest, SaveCopiesBackAndTheExitCopiesAgainAndRemovesTheCopy) {
  auto doc = document();
  load(doc);
  doc.entry(4).execute = 1;
  set_field_text(doc.entry(4).program, "/usr/bin/true");
  int error = 0;
  ASSERT_TRUE(doc.WriteWorkingCopy(error));
  ASSERT_TRUE(doc.CopyBack(true, false, error));
  const std::string saved = read_file(settings);
  EXPECT_EQ(word_at(saved, 10 + 4 * 586), 1);
  // The program text starts 20 bytes into the record; 14 bytes cover the 13 characters and their
  // terminating zero.
  EXPECT_EQ(saved.substr(10 + 4 * 586 + 20, 14), std::string("/usr/bin/true\0", 14));
  EXPECT_TRUE(fs::exists(copy));
  // The exit form copies back once more and removes the working copy.
  ASSERT_TRUE(doc.CopyBack(true, true, error));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(read_file(settings), saved);
  EXPECT_EQ(mode_of(settings), 0600u);
  // The exit of a run that saved nothing only removes the copy.
  auto next = document();
  load(next);
  next.entry(0).execute = 1;
  // The change made in memory is dropped: with nothing to save, the exit only removes the copy.
  ASSERT_TRUE(next.CopyBack(false, true, error));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(read_file(settings), saved);
}

TEST_F(DocumentTest, AWriteThatFailsLeavesBothFilesAsTheyWere) {
  auto doc = document();
  load(doc);
  const std::string before = read_file(settings);
  doc.entry(0).execute = 1;
  // The size limit is set in a child process, so it applies only there. SIGXFSZ is ignored, so an
  // oversized write fails with an error instead of killing the child.
  testsupport::Child child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes is far below the 58624-byte image.
    const rlimit limit{4096, 4096};
    // Exit codes 10 and 11 tell which step failed.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    int error = 0;
    if (doc.WriteWorkingCopy(error) || error != kWriteFailed) return 11;
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
  // The failed write left the working copy with its earlier bytes.
  EXPECT_EQ(read_file(copy), before);
  EXPECT_EQ(read_file(settings), before);
}

TEST_F(DocumentTest, ADefaultFileThatCannotBeWrittenLeavesNoFileBehind) {
  testsupport::Child child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    auto doc = document();
    int error = 0;
    // Creating the default file fails with kCreateFailed, and no partial file is left.
    if (doc.PrepareWorkingCopy(error) || error != kCreateFailed) return 11;
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_FALSE(fs::exists(settings));
  EXPECT_FALSE(fs::exists(copy));
  auto doc = document();
  // Without the limit, the next start creates both files.
  load(doc);  // the next start makes it
}

TEST_F(DocumentTest, AMissingWorkingCopyIsAnOpenFailure) {
  auto doc = document();
  load(doc);
  // With the copy gone, the write fails to open it and the copy back reports kWriteFailed.
  fs::remove(copy);
  int error = 0;
  EXPECT_FALSE(doc.WriteWorkingCopy(error));
  EXPECT_EQ(error, kOpenFailed);
  error = 0;
  EXPECT_FALSE(doc.CopyBack(true, true, error));
  EXPECT_EQ(error, kWriteFailed);
  EXPECT_EQ(read_file(settings), settingsfiles::default_win_exec_file());
}

// The work folder writer puts down the same default image that the document makes.
TEST_F(DocumentTest, TheFixtureWritersFolderHoldsTheDefaultFile) {
  mkwork::Layout layout{testsupport::make_temp_dir("program"), work};
  ASSERT_EQ(mkwork::write_work_folder(layout), "");
  EXPECT_EQ(read_file(settings), settingsfiles::default_win_exec_file());
}

TEST_F(DocumentTest, TheLocationComesFromTheLocationIni) {
  const fs::path program = testsupport::make_temp_dir("install");
  editorshared_test::write_location_ini(program, work);
  // LoadLocation reads back the two folders written to the location ini.
  const Location location = LoadLocation();
  EXPECT_EQ(location.work_folder, work);
  EXPECT_EQ(location.install_folder, program);
}

// ---------------------------------------------------------------- CSV

TEST_F(DocumentTest, TheDefaultTableAsCsvWithAndWithoutVolkaStations) {
  for (const auto& [volka, name] : {std::pair{false, "default.csv"}, {true, "default_volka.csv"}}) {
    // Each pass starts without a working copy, so load copies the settings file out again.
    fs::remove(copy);
    auto doc = document(volka);
    load(doc);
    int error = 0;
    const fs::path csv = work / "W_WINEXE.CSV";
    ASSERT_TRUE(doc.WriteCsv(csv, error)) << error;
    EXPECT_EQ(read_file(csv), golden(name)) << name;
  }
}

TEST(CsvLine, FieldsFollowTheFlagsAndQuotesAreDoubled) {
  WinExecRecord record = settingsfiles::default_win_exec_record();
  record.execute = 1;
  // Kind 22 prints as V, and numbers print in hex: 0x14 gives "V14".
  record.trigger_kind = 22;
  record.trigger_number = 0x14;  // V14
  record.station = 12;
  record.relay_station = 3;
  record.relay_kind = 2;
  record.relay_number = 0x1F;
  record.event_number = 0x20;
  set_field_text(record.program, "C:\\a \"b\".exe");
  set_field_text(record.arguments, "say \"hi\"");
  set_field_text(record.comment, "\"");
  // Without volka the station is not printed, and the relay cell joins relay_station 3 to its
  // device text. Quotes inside texts are doubled, and each line ends in CR LF.
  EXPECT_EQ(FormatCsvLine(record, false),
            "\"Yes\",\"V14\",\"3Y1F\",\"V20\",\"C:\\a \"\"b\"\".exe\",\"say \"\"hi\"\"\",\"\"\"\"\r\n");
  record.relay_flag = 0;
  record.event_flag = 0;
  // Cleared relay and event flags leave their cells empty; the volka column puts station 12
  // unquoted after the trigger.
  EXPECT_EQ(FormatCsvLine(record, true),
            "\"Yes\",\"V14\",12,,,\"C:\\a \"\"b\"\".exe\",\"say \"\"hi\"\"\",\"\"\"\"\r\n");
}

TEST_F(DocumentTest, ACsvFileIsWrittenNewOrReplacedAndAFolderThatIsMissingIsSaid) {
  auto doc = document();
  load(doc);
  int error = 0;
  const fs::path csv = work / "new.csv";
  ASSERT_TRUE(doc.WriteCsv(csv, error));
  write_file(csv, "old");
  // An existing file is replaced whole, not appended to.
  ASSERT_TRUE(doc.WriteCsv(csv, error));
  EXPECT_EQ(read_file(csv), golden("default.csv"));
  // A folder that does not exist gives kCsvCreateFailed with its message text.
  EXPECT_FALSE(doc.WriteCsv(work / "missing" / "x.csv", error));
  EXPECT_EQ(error, kCsvCreateFailed);
  EXPECT_STREQ(app_string(error), "Failed to create CSV file.");
}

// ---------------------------------------------------------------- the lock

// A child that holds the read side of the lock until told to leave.
struct Reader {
  // `holding` tells the test the lock is taken; `leave` lets the child go, after at most 60 s.
  testsupport::Pipe holding, leave;
  testsupport::Child child{[this] {
    filelock::FileLock lock(filelock::kAppStartsLock, filelock::Side::read);
    if (!lock) return 1;
    holding.send();
    leave.receive(60000);
    return 0;
  }};
  bool wait_holding() { return holding.receive(30000).has_value(); }
};

TEST_F(DocumentTest, TheCopyBackWaitsForAReaderAndFinishesWhenItLeaves) {
  auto doc = document();
  load(doc);
  doc.entry(7).execute = 1;
  int error = 0;
  ASSERT_TRUE(doc.WriteWorkingCopy(error));
  const std::string before = read_file(settings);
  Reader reader;
  ASSERT_TRUE(reader.wait_holding());
  testsupport::Child writer([&] {
    int code = 0;
    // code % 100 keeps the error within what an exit status carries; 0 means the copy back
    // succeeded.
    return doc.CopyBack(true, true, code) ? 0 : code % 100;
  });
  // Still waiting while the reader holds the file.
  EXPECT_FALSE(writer.wait(200).has_value());
  EXPECT_EQ(read_file(settings), before);
  reader.leave.send();
  EXPECT_EQ(reader.child.wait(), 0);
  // Once the reader leaves, the writer finishes, the record reaches the settings file and the copy
  // is removed.
  EXPECT_EQ(writer.wait(), 0);
  EXPECT_EQ(word_at(read_file(settings), 10 + 7 * 586), 1);
  EXPECT_FALSE(fs::exists(copy));
}

TEST_F(DocumentTest, AReaderHoldingPastTheWaitGivesAWriteFailureAndKeepsTheCopy) {
  // A 300 ms lock wait, so the copy back gives up while the reader still holds.
  auto doc = document(false, 300);
  load(doc);
  doc.entry(7).execute = 1;
  int error = 0;
  ASSERT_TRUE(doc.WriteWorkingCopy(error));
  const std::string before = read_file(settings);
  Reader reader;
  ASSERT_TRUE(reader.wait_holding());
  // After giving up, the copy is kept for a later try and the settings file is unchanged.
  EXPECT_FALSE(doc.CopyBack(true, true, error));
  EXPECT_EQ(error, kWriteFailed);
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_EQ(read_file(settings), before);
  reader.leave.send();
  EXPECT_EQ(reader.child.wait(), 0);
}

TEST_F(DocumentTest, AHolderKilledWhileHoldingBlocksNothing) {
  auto doc = document();
  load(doc);
  for (const auto side : {filelock::Side::read, filelock::Side::write}) {
    testsupport::Pipe holding;
    testsupport::Child holder([&] {
      filelock::FileLock lock(filelock::kAppStartsLock, side);
      if (!lock) return 1;
      holding.send();
      // The holder never lets go by itself; only the kill below ends it.
      for (;;) ::pause();
    });
    ASSERT_TRUE(holding.receive(30000).has_value());
    // Killing the holder releases its lock, so neither the preparation nor the copy back below
    // waits, for the read side or the write side.
    holder.kill();
    int error = 0;
    EXPECT_TRUE(doc.PrepareWorkingCopy(error)) << error;
    EXPECT_TRUE(doc.CopyBack(true, false, error)) << error;
  }
}

}  // namespace
