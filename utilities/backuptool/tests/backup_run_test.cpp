// The backup run: PCBackup.exe made from the entries, cut into parts with
// the batch and the shell script, the extractor writing the same bytes
// back, and lhasa reading the archive inside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "backup_run.h"
#include "lha/archive_writer.h"
#include "platform/process.h"
#include "platform/text.h"
#include "self_extract.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace backuptool {
namespace {

namespace fs = std::filesystem;
using testsupport::names_in;

// Upper bound in milliseconds that run_in waits for a child. A run that takes longer counts as not
// ended and gives -1.
constexpr std::uint32_t kRunMs = 60000;

std::string bytes_of(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The built pcbackup program, which make_backup puts in front of the archive and which the
// extractor tests run directly.
fs::path extractor() { return testsupport::built_program("pcbackup"); }

// Runs `program` in `folder`; its exit code (-1 when it did not end).
int run_in(const fs::path& folder, const fs::path& program, const std::vector<std::string>& args = {}) {
  platform::StartOptions options;
  options.working_dir = folder;
  // The child's output goes to a file beside the folder, named after it plus ".out" (folder
  // /t/lhasa gives /t/lhasa.out). It never lands among the files a test compares inside the
  // folder, and the lhasa test reads its listing from there.
  options.output_file = folder.parent_path() / (folder.filename().string() + ".out");
  auto started = platform::Process::start(program, args, options);
  // A program that could not be started counts like one that did not end: -1.
  if (!started) return -1;
  const auto code = started->wait(kRunMs);
  // An empty code means the wait ran out, so the child is killed before -1 is returned and does
  // not outlive the test.
  if (!code) started->kill();
  return code.value_or(-1);
}

TEST(BackupRestoreFiles, BatchAndScriptJoinThePartsInOrder) {
  // For 3 parts the batch first copies part 001 to PCBackup.exe, then appends 002 and 003 in
  // number order with copy /b, and finally runs the program. Each line ends in CR LF and the text
  // ends with an empty line.
  EXPECT_EQ(restore_batch(3),
            "copy /b PCBackup.001 PCBackup.exe\r\n"
            "copy /b PCBackup.exe+PCBackup.002 PCBackup.exe\r\n"
            "copy /b PCBackup.exe+PCBackup.003 PCBackup.exe\r\n"
            "PCBackup.exe\r\n"
            "\r\n");
  // The shell script joins every part in one cat, in number order.
  EXPECT_NE(restore_script(2).find("cat PCBackup.001 PCBackup.002 > PCBackup.exe\n"), std::string::npos);
  // Part numbers are padded to three digits: 12 gives PCBackup.012.
  EXPECT_EQ(part_name(12), "PCBackup.012");
}

TEST(BackupRestoreFiles, MessagesNameTheFilesToCopy) {
  // The same built-in pieces go into every restore_message call here and into make_backup, so
  // texts built by both can be compared.
  const RestorePieces pieces = builtin_restore_pieces();
  EXPECT_EQ(restore_message(false, pieces, "/data/work", 3),
            "The following file is created in /data/work\r\n"
            "PCBackup.bat,PCBackup.sh,PCBackup.001-PCBackup.003 \r\n"
            "Please copy upper file in the destinated folder.\r\n"
            "After PCBackup.bat is executed, the data file of TAVRO is created.\r\n"
            "On this system, run sh PCBackup.sh in the folder of the parts instead.");
  // The Japanese message is compared in the code page it is written in, hence the expected line is
  // converted from UTF-8 with utf8_to_cp932.
  const std::string japanese = restore_message(true, pieces, "/w", 2);
  EXPECT_NE(japanese.find("\r\n" + *platform::utf8_to_cp932("このシステムでは、部品のフォルダで sh PCBackup.sh を実行してください。")),
            std::string::npos);
  // With zero parts the message names the single program by its full path instead of the batch,
  // the script and the part range.
  EXPECT_EQ(restore_message(false, pieces, "/data/work", 0),
            "Please copy /data/work/PCBackup.exe in destinated folder and execute.\r\n"
            "After that, the data file of TAVRO is created.");
  // 17 bytes are "/w/PCBackup.exe" plus CR LF, so the Japanese message for zero parts starts with
  // the program's path.
  EXPECT_EQ(restore_message(true, pieces, "/w", 0).substr(0, 17), "/w/PCBackup.exe\r\n");
}

// PCBackup.exe of a given size: parts only above one part's size, each
// part at most that size, joined back by the script.
TEST(BackupParts, CutAboveOnePartOnly) {
  struct Case {
    std::uint64_t size;
    std::vector<std::uint64_t> parts;
  };
  // Cases around kPartSize. Exactly one part's size is not cut. One byte more gives a full part
  // and a 1-byte part. Twice the size gives two full parts.
  const Case cases[] = {
      {kPartSize, {}},
      {kPartSize + 1, {kPartSize, 1}},
      {2 * kPartSize, {kPartSize, kPartSize}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const fs::path folder = testsupport::make_temp_dir("cut");
    // The size doubles as the seed, so each case gets different bytes.
    const std::string program = bytes_of(c.size, static_cast<unsigned>(c.size));
    testsupport::write_file(folder / "PCBackup.exe", program);
    const BackupOutcome outcome = cut_into_parts(folder);
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.parts, c.parts.size());
    // Without parts the folder holds only the program: no batch, script or part file is written.
    if (c.parts.empty()) {
      EXPECT_EQ(names_in(folder), std::vector<std::string>{"PCBackup.exe"});
      continue;
    }
    std::string joined;
    for (std::size_t k = 1; k <= c.parts.size(); ++k) {
      EXPECT_EQ(fs::file_size(folder / part_name(k)), c.parts[k - 1]);
      joined += testsupport::read_file(folder / part_name(k));
    }
    // With EXPECT_TRUE a mismatch reports no dump of the large strings, as EXPECT_EQ would.
    EXPECT_TRUE(joined == program);
    EXPECT_EQ(testsupport::read_file(folder / "PCBackup.bat"), restore_batch(c.parts.size()));
  }
}

TEST(BackupParts, APartThatCannotBeWrittenIsReported) {
  const fs::path folder = testsupport::make_temp_dir("cut");
  testsupport::write_file(folder / "PCBackup.exe", bytes_of(kPartSize + 10, 1));
  // Writing a file inside PCBackup.002 makes a folder of that name, standing where the second part
  // must go. The cut reports exactly that part as its one failure and is not done.
  testsupport::write_file(folder / "PCBackup.002" / "in the way", "x");
  const BackupOutcome outcome = cut_into_parts(folder);
  EXPECT_FALSE(outcome.done);
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_TRUE(outcome.failures[0].starts_with("PCBackup.002")) << outcome.failures[0];
}

class BackupRunTest : public ::testing::Test {
 protected:
  // Files with a blank, a comma and a name in the Japanese code page.
  void SetUp() override {
    // Names with a blank, a comma and code-page bytes, and sizes from an empty file up to 70000
    // bytes.
    const std::pair<const char*, std::string> files[] = {
        {"W_Sound.plc", bytes_of(3000, 1)},
        {"my data.1", bytes_of(10, 2)},
        {"a,b.csv", "1,2,3\r\n"},
        {"\x83\x66\x81\x5b\x83\x5e.xls", bytes_of(70000, 3)},
        {"empty.cmt", ""},
    };
    for (const auto& [name, bytes] : files) {
      testsupport::write_file(sources_ / name, bytes);
      entries_.push_back(sources_ / name);
      contents_.push_back(bytes);
    }
  }

  BackupOutcome back_up() {
    // false picks the non-Japanese messages, so the outcome can be compared with
    // restore_message(false, ...).
    return make_backup(work_, entries_, extractor(), false, builtin_restore_pieces());
  }

  void expect_extracted(const fs::path& folder) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      // Files come back under their name alone, without their source folder.
      const fs::path file = folder / entries_[i].filename();
      ASSERT_TRUE(fs::exists(file)) << file;
      EXPECT_TRUE(testsupport::read_file(file) == contents_[i]) << file;
    }
  }

  fs::path sources_ = testsupport::make_temp_dir("sources");
  fs::path work_ = testsupport::make_temp_dir("work");
  std::vector<fs::path> entries_;
  std::vector<std::string> contents_;
};

TEST_F(BackupRunTest, TheProgramWritesTheSameBytesWhereItRunsAndLhasaReadsItsArchive) {
  const BackupOutcome outcome = back_up();
  ASSERT_TRUE(outcome.done) << (outcome.failures.empty() ? "" : outcome.failures[0]);
  EXPECT_EQ(outcome.parts, 0u);
  EXPECT_EQ(outcome.message, restore_message(false, builtin_restore_pieces(), work_.string(), 0));
  // A backup under one part's size is not cut, and nothing but PCBackup.exe is left in the work
  // folder.
  EXPECT_EQ(names_in(work_), std::vector<std::string>{"PCBackup.exe"});

  const fs::path restored = testsupport::make_temp_dir("restored");
  // The program runs from a fresh folder, so what it writes cannot be mistaken for the sources or
  // the work folder.
  fs::copy_file(work_ / "PCBackup.exe", restored / "PCBackup.exe");
  EXPECT_EQ(run_in(restored, restored / "PCBackup.exe"), 0);
  expect_extracted(restored);

  // The archive inside, as lhasa lists and extracts it.
  const std::string program = testsupport::read_file(work_ / "PCBackup.exe");
  std::uint64_t offset = 0, length = 0;
  // The trailer is the last kTrailerSize bytes. From it archive_span gives where the archive
  // starts in the program and how long it is.
  ASSERT_TRUE(archive_span(std::string_view(program).substr(program.size() - kTrailerSize), program.size(), offset,
                           length));
  const fs::path by_lhasa = testsupport::make_temp_dir("lhasa");
  // The archive, like the .out file of run_in, sits in the parent folder, outside the folder lha
  // extracts into. expect_extracted then sees only what was extracted.
  testsupport::write_file(by_lhasa.parent_path() / "backup.lzh", program.substr(offset, length));
  EXPECT_EQ(run_in(by_lhasa, "/usr/bin/lha", {"l", (by_lhasa.parent_path() / "backup.lzh").string()}), 0);
  const std::string listed = testsupport::read_file(by_lhasa.parent_path() / (by_lhasa.filename().string() + ".out"));
  // The listing shows a name of the Japanese code page with "?" for its bytes; extracted, it comes back whole.
  EXPECT_NE(listed.find(" 5 files"), std::string::npos) << listed;
  for (const char* name : {"W_Sound.plc", "my data.1", "a,b.csv", "empty.cmt"}) {
    EXPECT_NE(listed.find(name), std::string::npos) << listed;
  }
  // "t" checks the archive and "x" extracts it into by_lhasa, the folder lha runs in.
  EXPECT_EQ(run_in(by_lhasa, "/usr/bin/lha", {"t", (by_lhasa.parent_path() / "backup.lzh").string()}), 0);
  EXPECT_EQ(run_in(by_lhasa, "/usr/bin/lha", {"x", (by_lhasa.parent_path() / "backup.lzh").string()}), 0);
  expect_extracted(by_lhasa);
}

TEST_F(BackupRunTest, PartsJoinedByTheScriptGiveTheProgramAgain) {
  // A file of exactly kPartSize bytes plus the extractor and the other entries makes the program
  // larger than one part, so there are at least two parts.
  testsupport::write_file(sources_ / "big.wav", bytes_of(kPartSize, 4));
  entries_.push_back(sources_ / "big.wav");
  contents_.push_back(bytes_of(kPartSize, 4));
  const BackupOutcome outcome = back_up();
  ASSERT_TRUE(outcome.done) << (outcome.failures.empty() ? "" : outcome.failures[0]);
  ASSERT_GE(outcome.parts, 2u);
  EXPECT_NE(outcome.message.find("PCBackup.sh"), std::string::npos);

  // One mode for the whole set: the programs run, and whoever may read one
  // file of it may read them all.
  for (const std::string& name : names_in(work_)) {
    // Every file of the work folder (parts, batch and script) has the mode of PCBackup.exe.
    EXPECT_EQ(fs::status(work_ / name).permissions(), fs::status(work_ / "PCBackup.exe").permissions()) << name;
  }
  // That mode lets the owner execute.
  EXPECT_NE(fs::status(work_ / "PCBackup.exe").permissions() & fs::perms::owner_exec, fs::perms::none);

  const fs::path restored = testsupport::make_temp_dir("restored");
  // Only the parts and the script are copied, so the PCBackup.exe compared below can come only
  // from the script.
  for (std::size_t k = 1; k <= outcome.parts; ++k) fs::copy_file(work_ / part_name(k), restored / part_name(k));
  fs::copy_file(work_ / "PCBackup.sh", restored / "PCBackup.sh");
  EXPECT_EQ(run_in(restored, "/bin/sh", {"PCBackup.sh"}), 0);
  EXPECT_TRUE(testsupport::read_file(restored / "PCBackup.exe") == testsupport::read_file(work_ / "PCBackup.exe"));
  expect_extracted(restored);
}

TEST_F(BackupRunTest, OnlyTheNamesItMakesAreReplacedAndAUsersFileIsPacked) {
  // The user's own files called PCBackup, an archive among them.
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"PCBackup.txt", "the user's notes"},
                                    std::pair<std::string, std::string>{"PCBackup.tvk", "the user's archive"}}) {
    // User files whose names start with PCBackup but end in endings compared below as kept. They
    // are entered too, so they must survive and be packed.
    testsupport::write_file(work_ / name, bytes);
    entries_.push_back(work_ / name);
    contents_.push_back(bytes);
  }
  // What an earlier run with parts left.
  for (const char* name : {"PCBackup.001", "PCBackup.002", "PCBackup.bat", "PCBackup.sh", "PCBackup.exe"}) {
    // Stale output of an earlier run with parts. This run needs no parts, so afterwards only the
    // fresh PCBackup.exe of these names remains.
    testsupport::write_file(work_ / name, "old");
  }
  const BackupOutcome outcome = back_up();
  ASSERT_TRUE(outcome.done) << (outcome.failures.empty() ? "" : outcome.failures[0]);
  EXPECT_EQ(names_in(work_), (std::vector<std::string>{"PCBackup.exe", "PCBackup.tvk", "PCBackup.txt"}));
  EXPECT_EQ(testsupport::read_file(work_ / "PCBackup.txt"), "the user's notes");
  EXPECT_EQ(testsupport::read_file(work_ / "PCBackup.tvk"), "the user's archive");
  const fs::path restored = testsupport::make_temp_dir("restored");
  fs::copy_file(work_ / "PCBackup.exe", restored / "PCBackup.exe");
  EXPECT_EQ(run_in(restored, restored / "PCBackup.exe"), 0);
  expect_extracted(restored);
}

// Written out, the second file of a name would replace the first: such a
// backup is refused before anything is made.
TEST_F(BackupRunTest, TwoFilesOfOneNameAreRefusedBeforePacking) {
  const fs::path other = testsupport::make_temp_dir("other");
  // The name of W_Sound.plc in another case, in another folder.
  testsupport::write_file(other / "w_sound.PLC", "another folder's");
  entries_.push_back(other / "w_sound.PLC");
  const BackupOutcome outcome = back_up();
  EXPECT_FALSE(outcome.done);
  EXPECT_TRUE(outcome.message.empty());
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_TRUE(outcome.failures[0].starts_with((other / "w_sound.PLC").string())) << outcome.failures[0];
  // The failure starts with the refused path and names the entry it clashes with.
  EXPECT_NE(outcome.failures[0].find((sources_ / "W_Sound.plc").string()), std::string::npos) << outcome.failures[0];
  // The refusal comes before packing, so the work folder stays empty.
  EXPECT_EQ(names_in(work_), std::vector<std::string>{});
}

TEST_F(BackupRunTest, FailuresAreReportedAndNothingClaimsSuccess) {
  // An entry that does not exist fails the backup, with no message and no program.
  entries_.push_back(sources_ / "missing.plc");
  BackupOutcome outcome = back_up();
  EXPECT_FALSE(outcome.done);
  EXPECT_TRUE(outcome.message.empty());
  EXPECT_FALSE(outcome.failures.empty());
  EXPECT_FALSE(fs::exists(work_ / "PCBackup.exe"));

  entries_.pop_back();
  // A missing extractor fails too, leaving neither the program nor the archive PCBackup.tvk.
  outcome = make_backup(work_, entries_, sources_ / "no-extractor", false, builtin_restore_pieces());
  EXPECT_FALSE(outcome.done);
  EXPECT_FALSE(outcome.failures.empty());
  EXPECT_FALSE(fs::exists(work_ / "PCBackup.exe"));
  EXPECT_FALSE(fs::exists(work_ / "PCBackup.tvk"));
}

// An archive naming files outside the folder it is run in: those are
// refused, the others written, and the exit code says so.
TEST(BackupExtractor, RefusesNamesThatLeaveTheFolder) {
  const fs::path top = testsupport::make_temp_dir("hostile");
  testsupport::write_file(top / "src" / "a.txt", "a");
  const fs::path archive = top / "hostile.lzh";
  {
    // Names given by hand let the archive hold what no real backup would: a parent escape, an
    // absolute path and one plain name, all with the content of a.txt.
    auto writer = lha::ArchiveWriter::create(archive, lha::Packing::stored_only);
    ASSERT_TRUE(writer);
    for (const std::string& name : {std::string("../escaped.txt"), (top / "absolute.txt").string(),
                                    std::string("kept.txt")}) {
      ASSERT_TRUE(writer->add_file(top / "src" / "a.txt", name));
    }
    ASSERT_TRUE(writer->finish());
  }
  std::string program = testsupport::read_file(extractor());
  const std::string packed = testsupport::read_file(archive);
  char trailer[kTrailerSize];
  // The self-extracting layout built by hand: extractor bytes, archive bytes, then the trailer
  // written from the archive's size.
  write_trailer(packed.size(), trailer);
  program += packed + std::string(trailer, kTrailerSize);
  const fs::path run = top / "run";
  testsupport::write_file(run / "PCBackup.exe", program);
  // The file written as bytes gets owner execute so it can be started.
  fs::permissions(run / "PCBackup.exe", fs::perms::owner_all);

  // Exit code 1: names leaving the folder were refused while kept.txt was written into the run
  // folder. Nothing lands in top or at the absolute path.
  EXPECT_EQ(run_in(run, run / "PCBackup.exe"), 1);
  EXPECT_EQ(testsupport::read_file(run / "kept.txt"), "a");
  EXPECT_FALSE(fs::exists(top / "escaped.txt"));
  EXPECT_FALSE(fs::exists(top / "absolute.txt"));

  // The bare extractor holds no backup.
  EXPECT_EQ(run_in(run, extractor()), 2);
}

}  // namespace
}  // namespace backuptool
