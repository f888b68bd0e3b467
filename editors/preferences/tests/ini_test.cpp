// The two INI files as the preferences editor reads and writes them, on
// private folders.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include "platform/profile.h"
#include "records/preferences_ini.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

using namespace prefedit;
namespace profile = platform::profile;

// Tests read_preferences and write_preferences on a location INI and a Tavro.ini, both placed in a
// fresh temporary folder. read_preferences returns an IniRead holding the record, the program and
// work folder histories, any location additions and any values it could not read. start_writes()
// tells the start whether it must write, and write_preferences takes those parts back and can
// report the failing file through an IniWriteFailure. Results are checked with platform::profile,
// as another INI reader would see them; ini_number's parsing is tested on its own.
class PreferencesIniTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a new folder. work/ must exist before Tavro.ini can be written there, and
    // both defaults point inside the same folder.
    dir_ = testsupport::make_temp_dir("prefs");
    places_.location_ini = dir_ / "W_TAVRO.INI";
    places_.tavro_ini = dir_ / "work" / "Tavro.ini";
    places_.program_default = (dir_ / "install").string();
    places_.work_default = (dir_ / "work").string();
    std::filesystem::create_directories(dir_ / "work");
  }

  void location(const std::string& text) { testsupport::write_file(places_.location_ini, text); }
  void tavro(const std::string& text) { testsupport::write_file(places_.tavro_ini, text); }
  std::string value(const std::filesystem::path& file, const char* section, const char* key) {
    // An absent key reads as <missing>, so a test can tell it apart from a key that is present but
    // empty.
    return profile::read_value(file, section, key).value().value_or("<missing>");
  }
  // The start as the window runs it: read, and write when keys were missing.
  IniRead start() {
    IniRead read = read_preferences(places_);
    if (read.start_writes()) {
      EXPECT_TRUE(write_preferences(places_, read.record, read.programs, read.works,
                                    read.location_additions, nullptr));
    }
    return read;
  }

  std::filesystem::path dir_;
  IniPlaces places_;
};

TEST_F(PreferencesIniTest, AStartWithOnlyTheProgramFolderWritesEveryDefault) {
  location("[TAVRO English]\r\nEXESTART=C:\\TAVRO\r\n");
  const IniRead read = start();
  EXPECT_NE(read.group, 0);
  // Only EXESTART was given, so the start fills WORKFILE with work_default, writes a
  // DataFoldersHistory Max of 10, and leaves EXESTART as it was.
  EXPECT_EQ(value(places_.location_ini, "TAVRO English", "WORKFILE"), places_.work_default);
  EXPECT_EQ(value(places_.location_ini, "DataFoldersHistory", "Max"), "10");
  EXPECT_EQ(value(places_.location_ini, "TAVRO English", "EXESTART"), "C:\\TAVRO");
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } defaults[] = {
      {"SYSTEM", "PCTYPE", "1"},       {"TIME", "DISPTIME", "1"},       {"TIME", "PCLKTIME", "1"},
      {"TIME", "FILETIME", "1"},       {"TIME", "VBATIME", "1"},        {"PLC", "AUTORECO", "0"},
      {"PLC", "RECOTIME", "5"},        {"PLC", "PLUSTIME", "1"},        {"EVENT", "SAVENO", "0"},
      {"ALARM", "MODE", "0"},          {"Excel", "DBLCLICK", "1"},      {"Excel", "ToggleSwitch", "1"},
      {"Excel", "Menubar", "1"},       {"Excel", "Toolbar", "1"},       {"Excel", "SheetChange", "0"},
      {"Excel", "ShiftJisReverse", "0"}, {"ETC", "Root", "0"},          {"RECPLC", "RECMODE", "0"},
      {"RECPLC", "RECTIME", "5"},      {"RECPLC", "RECEVENT", "0"},     {"MODEM65", "MODE", "0"},
      {"MODEM65", "RelayFlag", "1"},   {"MODEM65", "INRELAY", "R0"},    {"MODEM65", "EventFlag", "1"},
      {"MODEM65", "INEVENT", "0"},     {"MODEM65", "ALARMREG", "0"},    {"ETC", "ETHERUNIT", "0"},
      {"ETC", "READCMD", "0"},
  };
  // On a first start every Tavro.ini key listed here gets its default; PLC RECOTIME and RECPLC
  // RECTIME both default to 5.
  for (const auto& d : defaults) {
    SCOPED_TRACE(std::string(d.section) + " " + d.key);
    EXPECT_EQ(value(places_.tavro_ini, d.section, d.key), d.value);
  }
  // Complete now: a second start writes nothing.
  const auto before = testsupport::read_file(places_.tavro_ini);
  // After a complete start, start_writes() is false and the file stays byte for byte the same.
  EXPECT_FALSE(read_preferences(places_).start_writes());
  EXPECT_EQ(testsupport::read_file(places_.tavro_ini), before);
}

TEST_F(PreferencesIniTest, ValuesOutsideTheirChoicesFoldAndOthersStayAsRead) {
  location("[TAVRO English]\r\nEXESTART=C:\\T\r\nWORKFILE=C:\\W\r\n[DataFoldersHistory]\r\nMax=10\r\n");
  const struct {
    const char* section;
    const char* key;
    const char* stored;
    std::int16_t PreferencesRecord::*field;
    int read;
    const char* written;
  } cases[] = {
      {"PLC", "RECOTIME", "11", &PreferencesRecord::reco_time, 4, "5"},
      {"PLC", "RECOTIME", "1", &PreferencesRecord::reco_time, 0, "1"},
      {"PLC", "AUTORECO", "2", &PreferencesRecord::auto_reco, 0, "0"},
      {"ALARM", "MODE", "-3", &PreferencesRecord::alarm_mode, 0, "0"},
      {"Excel", "DBLCLICK", "5", &PreferencesRecord::dbl_click, 5, "5"},
      {"Excel", "Toolbar", " 2.5 ", &PreferencesRecord::toolbar, 2, "2"},
  };
  // RECOTIME is held one below its file value (1 reads 0 and writes 1), so 11, outside its
  // choices, folds to 4 and writes 5. AUTORECO 2 and ALARM MODE -3 fold to 0, DBLCLICK 5 stays 5,
  // and " 2.5 " reads 2 because halves round to even.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
    tavro(std::string("[") + c.section + "]\r\n" + c.key + "=" + c.stored + "\r\n");
    const IniRead read = read_preferences(places_);
    // Folding a value is not a read failure, so no case lands in unreadable.
    EXPECT_TRUE(read.unreadable.empty());
    EXPECT_EQ(read.record.*c.field, c.read);
    ASSERT_TRUE(write_preferences(places_, read.record, read.programs, read.works, {}, nullptr));
    EXPECT_EQ(value(places_.tavro_ini, c.section, c.key), c.written);
  }
}

TEST_F(PreferencesIniTest, AnUnreadableNumberIsNamedTakesItsDefaultAndStopsTheStartWrite) {
  location("[TAVRO English]\r\nEXESTART=C:\\T\r\n");  // WORKFILE missing: a start would write
  tavro("[Excel]\r\nDBLCLICK=abc\r\n[TIME]\r\nDISPTIME=7\r\n");
  const std::string before = testsupport::read_file(places_.tavro_ini);
  // DBLCLICK=abc cannot be parsed. It is recorded with its key, its text and the default 1 taken,
  // and the rest of the file is still read. start_writes() then turns false, so neither file is
  // touched even though WORKFILE is missing.
  const IniRead read = start();
  ASSERT_EQ(read.unreadable.size(), 1u);
  EXPECT_EQ(read.unreadable[0].key, "DBLCLICK");
  EXPECT_EQ(read.unreadable[0].value, "abc");
  EXPECT_EQ(read.unreadable[0].taken, "1");
  EXPECT_EQ(read.record.dbl_click, 1);
  // Every later key is still read.
  EXPECT_EQ(read.record.disp_time, "7");
  // A key absent from the file takes its default, here INRELAY R0.
  EXPECT_EQ(read.record.in_relay, "R0");
  EXPECT_FALSE(read.start_writes());
  EXPECT_EQ(testsupport::read_file(places_.tavro_ini), before);
  EXPECT_EQ(value(places_.location_ini, "TAVRO English", "WORKFILE"), "<missing>");
}

TEST_F(PreferencesIniTest, FolderHistoriesFollowTheirMaxRules) {
  std::string text = "[TAVRO English]\r\nEXESTART=C:\\Prog\r\nWORKFILE=C:\\Work\r\n"
                     "[ApplicationFoldersHistory]\r\n";
  for (int n = 0; n < 10; ++n) text += "Path" + std::to_string(n) + "=C:\\P" + std::to_string(n) + "\r\n";
  text += "[DataFoldersHistory]\r\nMax=10\r\nPath0=C:\\Work\r\nPath1=D:\\W1\r\nPath2=c:\\WORK\r\n"
          "Path9=D:\\W9\r\n";
  location(text);
  const IniRead read = read_preferences(places_);
  // No Max: ten paths read, default "10", nothing added.
  EXPECT_EQ(read.programs.entries.size(), 11u);
  EXPECT_EQ(read.programs.entries[10], "C:\\P9");
  // Path2 is WORKFILE but for case: no entry of its own; Path9 is read.
  EXPECT_EQ(read.works.entries, (std::vector<std::string>{"C:\\Work", "D:\\W1", "D:\\W9"}));
  EXPECT_TRUE(read.location_additions.empty());

  FolderBox works = read.works;
  // put_first puts E:\New at the front and shifts the earlier entries down by one.
  works.put_first("E:\\New");
  PreferencesRecord record = read.record;
  record.work_file = "E:\\New";
  ASSERT_TRUE(write_preferences(places_, record, read.programs, works, {}, nullptr));
  // The application history has no Max: Path0 only, and no Max written.
  EXPECT_EQ(value(places_.location_ini, "ApplicationFoldersHistory", "Max"), "<missing>");
  EXPECT_EQ(value(places_.location_ini, "ApplicationFoldersHistory", "Path0"), "C:\\Prog");
  EXPECT_EQ(value(places_.location_ini, "ApplicationFoldersHistory", "Path1"), "C:\\P1");
  // The work history shifts by one; Path<Max-1> is never written.
  EXPECT_EQ(value(places_.location_ini, "DataFoldersHistory", "Path0"), "E:\\New");
  EXPECT_EQ(value(places_.location_ini, "DataFoldersHistory", "Path1"), "C:\\Work");
  // The four entries fill Path0 to Path3. Path8 reads empty rather than missing, while Path9 keeps
  // the D:\W9 the file already held.
  EXPECT_EQ(value(places_.location_ini, "DataFoldersHistory", "Path3"), "D:\\W9");
  EXPECT_EQ(value(places_.location_ini, "DataFoldersHistory", "Path8"), "");
  EXPECT_EQ(value(places_.location_ini, "DataFoldersHistory", "Path9"), "D:\\W9");
  EXPECT_EQ(value(places_.location_ini, "TAVRO English", "WORKFILE"), "E:\\New");
}

TEST_F(PreferencesIniTest, KeysOfOtherProgramsStayThroughASave) {
  location("[TAVRO English]\r\nEXESTART=C:\\T\r\nWORKFILE=C:\\W\r\n[Other]\r\nKey=kept\r\n");
  tavro("[Telephone]\r\nReWaitTime=120\r\nNextWaitTime=3\r\n[ETC]\r\nWNDTOP=1\r\nWMUSERST=200\r\n"
        "Root=1\r\n");
  const IniRead read = start();
  PreferencesRecord record = read.record;
  record.root_command = 0;
  ASSERT_TRUE(write_preferences(places_, record, read.programs, read.works, {}, nullptr));
  // write_preferences rewrites its own keys only, so unknown sections and keys in both files
  // survive while Root changes to 0.
  EXPECT_EQ(value(places_.tavro_ini, "Telephone", "ReWaitTime"), "120");
  EXPECT_EQ(value(places_.tavro_ini, "Telephone", "NextWaitTime"), "3");
  EXPECT_EQ(value(places_.tavro_ini, "ETC", "WNDTOP"), "1");
  EXPECT_EQ(value(places_.tavro_ini, "ETC", "WMUSERST"), "200");
  EXPECT_EQ(value(places_.tavro_ini, "ETC", "Root"), "0");
  EXPECT_EQ(value(places_.location_ini, "Other", "Key"), "kept");
}

TEST_F(PreferencesIniTest, AFailedTavroIniWriteLeavesBothFilesAsTheyWere) {
  location("[TAVRO English]\r\nEXESTART=C:\\T\r\nWORKFILE=C:\\W\r\n");
  tavro("[TIME]\r\nDISPTIME=1\r\n");
  const std::string tavro_before = testsupport::read_file(places_.tavro_ini);
  const std::string location_before = testsupport::read_file(places_.location_ini);
  // The write runs in a child process whose file-size limit equals Tavro.ini's current size.
  // SIGXFSZ is ignored there, so growing the file fails as an error instead of killing the
  // process. The exit code carries the result: 10 means the limit could not be set, 1 that the
  // write reported success, 2 that the failure named another file. Because work_file is also
  // changed, the check after the wait shows the location file stays unchanged too.
  testsupport::Child child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const auto size = static_cast<rlim_t>(tavro_before.size());
    const rlimit limit{size, size};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    IniRead read = read_preferences(places_);
    read.record.work_file = "D:\\Elsewhere";
    IniWriteFailure failure;
    if (write_preferences(places_, read.record, read.programs, read.works, {}, &failure)) return 1;
    return failure.file == places_.tavro_ini ? 0 : 2;
  });
  EXPECT_EQ(child.wait(30000), 0);
  EXPECT_EQ(testsupport::read_file(places_.tavro_ini), tavro_before);
  EXPECT_EQ(testsupport::read_file(places_.location_ini), location_before);
}

TEST(IniNumber, ReadsAsTheIniFilesHoldNumbers) {
  const struct {
    const char* text;
    std::optional<std::int16_t> value;
  } cases[] = {{"5", 5},      {" -3 ", -3},  {"2.5", 2},   {"3.5", 4},      {"32767", 32767},
               {"32768", {}}, {"", {}},      {"abc", {}},  {"1x", {}},      {"-32768", -32768},
               {".", {}},     {"+7", 7}};
  // Blanks around a number are allowed, halves round to even (2.5 gives 2, 3.5 gives 4) and a
  // leading + is accepted. A value outside int16 range, an empty text, trailing characters or a
  // lone dot give no value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ini_number(c.text), c.value);
  }
}

}  // namespace
