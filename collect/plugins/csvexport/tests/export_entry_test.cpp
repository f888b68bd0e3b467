// The export's entry: the dialog and what it is offered, cancelling, the
// texts file, the work copies of the editors, missing sources and failed
// writes, which never leave half a file in place of the user's.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <vector>

#include "csvexport/csv_file_out.h"
#include "csvexport/mail_data.h"
#include "export_world.h"
#include "testsupport/child.h"

namespace {

using namespace csvexport_test;
namespace sf = settingsfiles;
namespace kind = csvexport::kind;

// Records enough for every kind that takes the caller's records.
struct CallerRecords {
  // Each list is sized to what its kind reads. The counted kinds (event triggers, macros, sounds)
  // get three records, matching the count passed in for_kind.
  std::vector<sf::FileTriggerRecord> triggers{sf::kFileTriggerCount};
  std::vector<sf::TriggerRecord> event_triggers{3};
  std::vector<sf::WeeklyRecord> weekly{sf::kWeeklyCount};
  std::vector<sf::IntervalExportRecord> intervals{sf::kIntervalCount};
  std::vector<sf::MacroRecord> macros{3};
  std::vector<sf::SoundRecord> sounds{3};
  sf::ModemGeneralRecord modem{};
  std::vector<sf::ModemEntryRecord> sites{sf::kModemSites};
  sf::EtherGeneralRecord ether{};
  std::vector<sf::EtherStationRecord> stations{sf::kEtherStationMax};
  CMailDataArray mails;
  sf::DataLoggerGeneralRecord logger{};
  std::vector<sf::DataLoggerUnitRecord> units{sf::kDataLoggerUnits};
  std::vector<sf::FtpDownloadRecord> downloads{sf::kFtpDownloadCount};

  // The mail kind takes a CMailDataArray instead of raw records, so it is filled with
  // kMailDefinitionCount default definitions.
  CallerRecords() {
    for (int i = 0; i < kMailDefinitionCount; ++i) mails.Add(CMailData());
  }

  struct Args {
    void* records;
    void* records2;
    short count;
  };
  // Maps a kind to the arguments the entry expects. Kinds with a general record pass it first and
  // their list second. Only the counted kinds pass a non-zero count. Work-folder kinds get nulls,
  // because their rows come from files.
  Args for_kind(short k) {
    switch (k) {
      case kind::kFileTriggers: return {triggers.data(), nullptr, 0};
      case kind::kEventTriggers: return {event_triggers.data(), nullptr, 3};
      case kind::kWeeklyTimers: return {weekly.data(), nullptr, 0};
      case kind::kIntervalTimers: return {intervals.data(), nullptr, 0};
      case kind::kMacros: return {macros.data(), nullptr, 3};
      case kind::kSounds: return {sounds.data(), nullptr, 3};
      case kind::kModemSites: return {&modem, sites.data(), 0};
      case kind::kEtherStations: return {&ether, stations.data(), 0};
      case kind::kMailDefinitions: return {&mails, nullptr, 0};
      case kind::kDataLoggers: return {&logger, units.data(), 0};
      case kind::kFtpDownloads: return {downloads.data(), nullptr, 0};
      default: return {nullptr, nullptr, 0};
    }
  }
};

int run_kind(ExportWorld& world, CallerRecords& records, short k, const std::string& name) {
  const auto args = records.for_kind(k);
  return world.run(k, name, args.records, args.records2, args.count);
}

// With the answer reset the dialog is cancelled. That must still return kCsvFileOutDone and write
// nothing. names is indexed by kind number, so its order must follow the kind numbering from
// kFirst.
TEST(CsvExportEntry, TheDialogOffersTheKindsFileNameAndCancellingWritesNothing) {
  ExportWorld world;
  CallerRecords records;
  const char* names[] = {"charchange.CSV", "msgop.CSV",       "formulaop.CSV",  "filemaster.CSV",
                         "appstarter.CSV", "evfiletrig.CSV",  "trigevents.CSV", "weektimer.CSV",
                         "velmo.CSV",      "netsetup.CSV",    "macroevents.CSV",
                         "soundevents.CSV", "dialevents.CSV", "lanevents.CSV", "W_MAILDATA.CSV",
                         "W_WDLOGGER.CSV", "W_FTPDOWNLOAD.CSV"};
  for (short k = kind::kFirst; k <= kind::kLast; ++k) {
    world.dialog.requests.clear();
    const auto args = records.for_kind(k);
    world.dialog.answer.reset();
    EXPECT_EQ(csvexport::export_csv({7, k, args.count, args.records, args.records2}, world.lang),
              kCsvFileOutDone)
        << k;
    ASSERT_EQ(world.dialog.requests.size(), 1u) << k;
    EXPECT_EQ(world.dialog.requests[0].default_name, names[k]);
    EXPECT_EQ(world.dialog.requests[0].default_extension, "CSV");
    EXPECT_EQ(world.dialog.requests[0].filter, "CSV files (*.csv);;All files (*)");
  }
  // The owner 7 passed in the request is the owner the dialog is opened for.
  EXPECT_EQ(world.dialog.owners.back(), 7u);
  EXPECT_TRUE(fs::is_empty(world.out));
  EXPECT_TRUE(world.dialog.messages.empty());
}

// Each case is rejected before the dialog: kinds outside the range, missing caller records, a
// negative count, and a general record without its list.
TEST(CsvExportEntry, BadArgumentsGiveMinusOneWithoutADialog) {
  ExportWorld world;
  CallerRecords records;
  struct Case {
    short kind;
    void* records;
    void* records2;
    short count;
  } cases[] = {
      {-1, nullptr, nullptr, 0},
      {17, records.triggers.data(), nullptr, 0},
      {kind::kFileTriggers, nullptr, nullptr, 0},
      {kind::kMailDefinitions, nullptr, nullptr, 0},
      {kind::kEventTriggers, records.event_triggers.data(), nullptr, -1},
      {kind::kModemSites, &records.modem, nullptr, 0},  // the site list is missing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(world.run(c.kind, "bad.csv", c.records, c.records2, c.count), kCsvFileOutFailed)
        << c.kind;
  }
  EXPECT_TRUE(world.dialog.requests.empty());
  EXPECT_TRUE(fs::is_empty(world.out));
}

// The language folder is an empty temporary folder, so the texts file is absent. Both messages are
// expected in this order, and no dialog is opened.
TEST(CsvExportEntry, WithoutItsTextsFileTheExportSaysSoTwiceAndFails) {
  ExportWorld world;
  world.lang = testsupport::make_temp_dir("no_texts");
  EXPECT_EQ(world.run(kind::kFormulas, "formulas.csv"), kCsvFileOutFailed);
  EXPECT_EQ(world.dialog.messages,
            (std::vector<std::string>{"Can't find resource file for specified language.",
                                      "Resource file cannot be read."}));
  EXPECT_TRUE(world.dialog.requests.empty());
  EXPECT_TRUE(fs::is_empty(world.out));
}

// The work folder is read from W_TAVRO.INI in the common application data folder, under the [TAVRO
// English] section and its WORKFILE key.
TEST(CsvExportEntry, TheWorkFolderComesFromTheLocationIni) {
  ExportWorld world;
  // Another work folder, holding a formula the fixture's does not.
  const fs::path other = testsupport::make_temp_dir("other_work");
  // The lower-case name checks that the source is found whatever the case of its file name.
  fs::copy(world.file("W_WRDCAL.PLC"), other / "w_wrdcal.plc");
  fs::copy(world.file("W_WRDCAL.CMT"), other / "W_WRDCAL.CMT");
  sf::FormulaComment comment{};
  set_text(comment.text, "from the other folder");
  std::string comments = testsupport::read_file(other / "W_WRDCAL.CMT");
  // The comment file is an array of FormulaComment with no header, so formula 10 starts at 9 ×
  // sizeof comment.
  std::memcpy(comments.data() + 9 * sizeof comment, &comment, sizeof comment);
  testsupport::write_file(other / "W_WRDCAL.CMT", comments);
  testsupport::write_file(platform::common_appdata_dir() / "W_TAVRO.INI",
                          "[TAVRO English]\r\nWORKFILE=" + other.string() + "\r\n");

  ASSERT_EQ(world.run(kind::kFormulas, "formulas.csv"), kCsvFileOutDone);
  EXPECT_NE(testsupport::read_file(world.out / "formulas.csv").find("\"'from the other folder\""),
            std::string::npos);
}

// Each work-folder kind, with the first file of the kind and the file
// of its work copy.
struct WorkKind {
  short kind;
  const char* file;
  const char* work_copy;
};
// The work copies replace .PLC with .$P$ and .CMT with .$C$.
constexpr WorkKind kWorkKinds[] = {
    {kind::kBitTexts, "W_BITCHR.PLC", "W_BITCHR.$P$"},
    {kind::kWordMessages, "W_WRDMSG.PLC", "W_WRDMSG.$P$"},
    {kind::kFormulas, "W_WRDCAL.PLC", "W_WRDCAL.$P$"},
    {kind::kUserFiles, "W_USRFFL.PLC", "W_USRFFL.$P$"},
    {kind::kFileProcesses, "W_FSRKFL.PLC", "W_FSRKFL.$P$"},
    {kind::kRelays, "W_RELAY.PLC", "W_RELAY.$P$"},
};

TEST(CsvExportEntry, AnOpenWorkCopyIsExportedWithItsCommentCopy) {
  ExportWorld world;
  // The editor's copies differ from the settings files in formula 5.
  fs::copy(world.file("W_WRDCAL.PLC"), world.work / "W_WRDCAL.$P$");
  fs::copy(world.file("W_WRDCAL.CMT"), world.work / "W_WRDCAL.$C$");
  sf::FormulaRecord formula{};
  set_text(formula.read, "X*2");
  // The formula file has a header of kFormulaRecordsOffset bytes, so formula 5 starts at that
  // offset plus 4 × sizeof formula. Its row number shows as "  5", three wide.
  world.patch("W_WRDCAL.$P$", sf::kFormulaRecordsOffset + 4 * sizeof formula, formula);
  sf::FormulaComment comment{};
  set_text(comment.text, "being edited");
  world.patch("W_WRDCAL.$C$", 4 * sizeof comment, comment);

  ASSERT_EQ(world.run(kind::kFormulas, "formulas.csv"), kCsvFileOutDone);
  const std::string csv = testsupport::read_file(world.out / "formulas.csv");
  EXPECT_NE(csv.find("  5,\"'being edited\",\"'X*2\",\"'\",\r\n"), std::string::npos) << csv;

  // A work copy without its comment copy is a missing source.
  fs::remove(world.work / "W_WRDCAL.$C$");
  // The .$P$ copy alone is not enough: without the .$C$ copy the kind fails and no file is
  // written.
  EXPECT_EQ(world.run(kind::kFormulas, "again.csv"), kCsvFileOutFailed);
  EXPECT_FALSE(fs::exists(world.out / "again.csv"));
}

// For each kind the export of the settings files is taken as the reference. Copies of those files
// are then made, and the original removed, so equal output proves the copies were read.
TEST(CsvExportEntry, EveryWorkKindPrefersItsWorkCopy) {
  for (const WorkKind& k : kWorkKinds) {
    ExportWorld world;
    ASSERT_EQ(world.run(k.kind, "settings.csv"), kCsvFileOutDone) << k.file;
    // The work copies hold the same as the settings files; then the
    // settings file goes, and the export still finds what it needs.
    for (const char* ext : {".PLC", ".CMT"}) {
      const std::string stem = fs::path(k.file).stem().string();
      if (fs::exists(world.file(stem + ext))) {
        fs::copy(world.file(stem + ext), world.work / (stem + (ext == std::string(".PLC") ? ".$P$" : ".$C$")));
      }
    }
    if (k.kind == kind::kFileProcesses) {
      // File processes also need the trigger file, so its work copy is made too.
      fs::copy(world.file("W_FlTrig.plc"), world.work / "W_FLTRIG.$P$");
    }
    fs::remove(world.file(k.file));
    ASSERT_EQ(world.run(k.kind, "copy.csv"), kCsvFileOutDone) << k.file;
    EXPECT_EQ(testsupport::read_file(world.out / "copy.csv"),
              testsupport::read_file(world.out / "settings.csv"))
        << k.file;
  }
}

// The 1000-byte cut stands for a file shorter than its records. One dialog request per case shows
// the sources are checked only after the file is chosen. The file's bytes are written back before
// the next kind.
TEST(CsvExportEntry, AMissingOrShortSourceGivesMinusOneAndNoFile) {
  // One work folder for every case (the fixture's files are large): each
  // case spoils one file and puts it back afterwards.
  ExportWorld world;
  for (const WorkKind& k : kWorkKinds) {
    const fs::path file = world.file(k.file);
    const std::string bytes = testsupport::read_file(file);
    for (bool cut : {false, true}) {
      if (cut) {
        testsupport::write_file(file, bytes.substr(0, 1000));
      } else {
        fs::remove(file);
      }
      world.dialog.requests.clear();
      EXPECT_EQ(world.run(k.kind, "out.csv"), kCsvFileOutFailed) << k.file << (cut ? " cut" : "");
      EXPECT_FALSE(fs::exists(world.out / "out.csv")) << k.file;
      EXPECT_EQ(world.dialog.requests.size(), 1u);
    }
    testsupport::write_file(file, bytes);
  }
}

// The section is present but has no WORKFILE key, so no work folder is known and bit texts fail.
TEST(CsvExportEntry, AnEmptyWorkFolderSettingFindsNoSource) {
  ExportWorld world;
  testsupport::write_file(platform::common_appdata_dir() / "W_TAVRO.INI", "[TAVRO English]\r\n");
  EXPECT_EQ(world.run(kind::kBitTexts, "bits.csv"), kCsvFileOutFailed);
  EXPECT_FALSE(fs::exists(world.out / "bits.csv"));
}

// Each kind runs in a child process limited to 16-byte files. With SIGXFSZ ignored, a write past
// the limit fails with an error instead of killing the process. Exit codes 10 and 11 tell a failed
// setrlimit from an export that wrongly succeeded.
TEST(CsvExportEntry, AFailedWriteLeavesTheUsersFileAsItWas) {
  ExportWorld world;
  CallerRecords records;
  const std::string old_file = "an older export, left as it was\r\n";
  for (short k = kind::kFirst; k <= kind::kLast; ++k) {
    const std::string name = "kind" + std::to_string(k) + ".csv";
    testsupport::write_file(world.out / name, old_file);
    testsupport::Child child([&]() -> int {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      limit.rlim_cur = limit.rlim_max = 16;
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
      return run_kind(world, records, k, name) == kCsvFileOutFailed ? 0 : 11;
    });
    EXPECT_EQ(child.wait(60000), 0) << k;
    EXPECT_EQ(testsupport::read_file(world.out / name), old_file) << k;
  }
  // Nothing but the user's files is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(world.out), fs::directory_iterator()),
            kind::kLast + 1);
}

// Lines of a CSV file (each ends in CR LF).
std::vector<std::string> lines_of(const std::string& csv) {
  // A last piece without CR LF is kept as a line. A final CR LF adds no empty line, so a
  // header-only file counts as 1.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(csv.substr(at));
      break;
    }
    lines.push_back(csv.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// With a null general record, only the list is written: a header line and a fixed number of rows,
// 64 sites or 254 stations or units. rfind(header, 0) == 0 checks that the first line starts with
// the list's header.
TEST(CsvExportEntry, WithoutAGeneralRecordOnlyTheListIsWritten) {
  ExportWorld world;
  CallerRecords records;
  const struct {
    short kind;
    void* list;
    std::size_t rows;
    const char* list_header;
  } cases[] = {
      {kind::kModemSites, records.sites.data(), 64, "No.,Used,Network,"},
      {kind::kEtherStations, records.stations.data(), 254, "Station,Used,Unit name,"},
      {kind::kDataLoggers, records.units.data(), 254, "Unit,Used,Name,"},
  };
  for (const auto& c : cases) {
    const std::string name = "list" + std::to_string(c.kind) + ".csv";
    ASSERT_EQ(world.run(c.kind, name, nullptr, c.list), kCsvFileOutDone) << c.kind;
    const auto lines = lines_of(testsupport::read_file(world.out / name));
    ASSERT_EQ(lines.size(), c.rows + 1) << c.kind;
    EXPECT_EQ(lines[0].rfind(c.list_header, 0), 0u) << lines[0];
  }
}

// Count 0 gives the header alone even with null records. A count of 2 out of the 3 records
// available gives the header plus 2 rows, 3 lines in all.
TEST(CsvExportEntry, CountedKindsWriteTheirCountOfRecords) {
  ExportWorld world;
  CallerRecords records;
  // Count 0 gives the header alone, with or without records.
  ASSERT_EQ(world.run(kind::kEventTriggers, "none.csv", nullptr, nullptr, 0), kCsvFileOutDone);
  EXPECT_EQ(lines_of(testsupport::read_file(world.out / "none.csv")).size(), 1u);
  ASSERT_EQ(world.run(kind::kEventTriggers, "two.csv", records.event_triggers.data(), nullptr, 2),
            kCsvFileOutDone);
  EXPECT_EQ(lines_of(testsupport::read_file(world.out / "two.csv")).size(), 3u);
}

// The old 100000-byte file is longer than the export, so no 'x' left over shows the file was
// replaced whole rather than overwritten in place. A path into a folder that does not exist fails.
TEST(CsvExportEntry, AnExportReplacesTheChosenFileWhole) {
  ExportWorld world;
  CallerRecords records;
  testsupport::write_file(world.out / "velmo.csv", std::string(100000, 'x'));
  ASSERT_EQ(run_kind(world, records, kind::kIntervalTimers, "velmo.csv"), kCsvFileOutDone);
  const std::string csv = testsupport::read_file(world.out / "velmo.csv");
  EXPECT_EQ(csv.find('x'), std::string::npos);
  EXPECT_EQ(csv.substr(0, 4), "No.,");
  EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
  // A folder that does not exist cannot take the file.
  EXPECT_EQ(run_kind(world, records, kind::kIntervalTimers, "missing/velmo.csv"),
            kCsvFileOutFailed);
}

}  // namespace
