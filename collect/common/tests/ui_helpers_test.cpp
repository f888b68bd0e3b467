// Question and notice windows through a scripted interface, help, file
// dates, network types, the install folder and number formatting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commonlib/ui_helpers.h"
#include "commonlib/user_interface.h"
#include "network_type.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "test_helpers.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;

// Records every question and notice call, and answers with the values the test sets beforehand, so
// the tests can check exactly what reached the interface.
class ScriptedUserInterface final : public commonlib::UserInterface {
 public:
  commonlib::Answer ask_yes_no_cancel(std::uint32_t owner, std::string_view caption,
                                      std::string_view text) override {
    // Caption and text arrive as views, so they are copied into owned strings before the call
    // returns.
    asked.push_back({owner, std::string(caption), std::string(text)});
    return answer;
  }
  bool open_notice(std::uint32_t owner) override {
    ++opened;
    owners.push_back(owner);
    // Returning false makes the notice fail to open; the test with can_open false shows nothing is
    // then shown and nothing is left to close.
    return can_open;
  }
  void update_notice(const commonlib::NoticeState& state) override { shown.push_back(state); }
  void close_notice() override { ++closed; }

  struct Question {
    std::uint32_t owner;
    std::string caption;
    std::string text;
  };
  commonlib::Answer answer = commonlib::Answer::yes;
  bool can_open = true;
  std::vector<Question> asked;
  std::vector<commonlib::NoticeState> shown;
  std::vector<std::uint32_t> owners;
  int opened = 0;
  int closed = 0;
};

// Installs the scripted interface for each test and points the location ini's program folder at a
// fresh temporary folder that holds the message file.
class Windows : public testing::Test {
 protected:
  void SetUp() override {
    commonlib::set_user_interface(&ui_);
    const fs::path program = testsupport::make_temp_dir("program");
    commonlib_test::write_location_ini(program.string(), "");
    std::string general;
    // Builds 91 lines, each a "0000" prefix, the text "general n" and CRLF; the question
    // expectations show the prefix does not reach the shown text.
    for (int n = 1; n <= 91; ++n) general += "0000general " + std::to_string(n) + "\r\n";
    testsupport::write_file(program / "P_EANOTH.MSG", general);
  }
  void TearDown() override {
    // Closes any notice window left by the test before the interface goes away, because a window
    // once opened is reused by later notices.
    commonlib_K_DelMsgDisp();
    commonlib::set_user_interface(nullptr);
  }
  ScriptedUserInterface ui_;
};

TEST_F(Windows, QuestionTextAndButtons) {
  const struct {
    commonlib::Answer answer;
    int button;
  } cases[] = {
      {commonlib::Answer::yes, COMMONLIB_IDYES},
      {commonlib::Answer::no, COMMONLIB_IDNO},
      {commonlib::Answer::cancel, COMMONLIB_IDCANCEL},
  };
  for (const auto& c : cases) {
    ui_.answer = c.answer;
    // The same call each time; only the scripted answer changes, and each answer must map to its
    // own button id.
    EXPECT_EQ(commonlib_K_ssComfirm(42, "Save", 1), c.button);
  }
  ASSERT_EQ(ui_.asked.size(), 3u);
  EXPECT_EQ(ui_.asked[0].owner, 42u);
  EXPECT_EQ(ui_.asked[0].caption, "Save");
  EXPECT_EQ(ui_.asked[0].text, "general 90\ngeneral 91");
}

TEST_F(Windows, NoticeWindowIsMadeOnceAndReused) {
  // A null caption gives the default caption "Message Window".
  commonlib_K_MsgDisp(7, "Connecting...", nullptr);
  commonlib_K_MsgDisp(8, "Reading", "Progress");
  commonlib_K_MsgDisp(8, "Done", nullptr);
  EXPECT_EQ(ui_.opened, 1);
  // Only the first call opens the window, so only its owner 7 is recorded; the later owner 8 never
  // reaches open_notice.
  EXPECT_EQ(ui_.owners, (std::vector<std::uint32_t>{7}));
  ASSERT_EQ(ui_.shown.size(), 3u);
  EXPECT_EQ(ui_.shown[0].caption, "Message Window");
  EXPECT_EQ(ui_.shown[0].text, "Connecting...");
  EXPECT_EQ(ui_.shown[1].caption, "Progress");
  EXPECT_EQ(ui_.shown[1].text, "Reading");
  EXPECT_EQ(ui_.shown[2].caption, "Progress");  // a caption stays until another is given
  EXPECT_EQ(ui_.shown[2].text, "Done");

  // Returns 1 when a window was there to close.
  EXPECT_EQ(commonlib_K_DelMsgDisp(), 1);
  EXPECT_EQ(ui_.closed, 1);
  EXPECT_EQ(commonlib_K_DelMsgDisp(), 0);  // no window any more
  EXPECT_EQ(ui_.closed, 1);

  // The next notice makes a new window with the default caption.
  commonlib_K_MsgDisp(0, "Again", nullptr);
  EXPECT_EQ(ui_.opened, 2);
  EXPECT_EQ(ui_.shown.back().caption, "Message Window");
}

TEST_F(Windows, NoticeThatCannotBeMadeShowsNothing) {
  ui_.can_open = false;
  commonlib_K_MsgDisp(0, "text", nullptr);
  EXPECT_TRUE(ui_.shown.empty());
  // A window that failed to open counts as no window, so nothing is closed.
  EXPECT_EQ(commonlib_K_DelMsgDisp(), 0);
}

TEST(HeadlessWindows, QuestionsAreCancelledAndNoNoticeIsMade) {
  // Clears any interface, so the calls run with none installed.
  commonlib::set_user_interface(nullptr);
  // With no interface, a question answers as Cancel.
  EXPECT_EQ(commonlib_K_ssComfirm(0, "Caption", 1), COMMONLIB_IDCANCEL);
  commonlib_K_MsgDisp(0, "text", "caption");
  EXPECT_EQ(commonlib_K_DelMsgDisp(), 0);
}

TEST(NetworkType, PortKinds) {
  const struct {
    std::optional<int> port_kind;
    int modem_mode;
    int type;
  } cases[] = {
      {1, 0, 2}, {2, 0, 1}, {3, 0, 0}, {5, 0, 5}, {6, 1, 2}, {6, 0, 4}, {6, 2, 4},
      {7, 1, 3}, {8, 0, 3}, {9, 0, 3}, {10, 0, 6}, {0, 0, 3}, {std::nullopt, 0, 3},
  };
  for (const auto& c : cases) {
    // The row with no port kind shows as -1 in the trace.
    SCOPED_TRACE(c.port_kind.value_or(-1));
    EXPECT_EQ(commonlib::network_type(c.port_kind, c.modem_mode), c.type);
  }
}

TEST(NetworkType, ModemModeFromTheWorkFolderIni) {
  const fs::path work = testsupport::make_temp_dir("work");
  commonlib_test::write_location_ini("", work.string());
  EXPECT_EQ(commonlib::modem_mode_setting(), 0);  // no TAVRO.INI
  // The file is written in lower case, and the expected 1 shows it is found whatever the case of
  // its name.
  testsupport::write_file(work / "tavro.ini", "[MODEM65]\r\nMODE=1\r\n");
  EXPECT_EQ(commonlib::modem_mode_setting(), 1);
  testsupport::write_file(work / "tavro.ini", "[MODEM65]\r\nMODE=0\r\n");
  EXPECT_EQ(commonlib::modem_mode_setting(), 0);
}

TEST(NetworkType, FromTheMainProgramsCommunicationSettings) {
  const fs::path install = testsupport::make_temp_dir("install");
  setenv("PLCSUITE_INSTALL_DIR", install.c_str(), 1);
  const fs::path work = testsupport::make_temp_dir("work");
  commonlib_test::write_location_ini("", work.string());
  // MODE=1 holds for every case below; only the port code in the main program's settings changes.
  testsupport::write_file(work / "TAVRO.INI", "[MODEM65]\r\nMODE=1\r\n");
  const struct {
    const char* port_code;
    int type;
  } cases[] = {{"15", 5}, {"20", 6}, {"103", 2}, {"11", 1}, {"14", 0}, {"501", 2}, {"0", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port_code);
    // Rewritten for each case, so each call sees only that case's port code.
    testsupport::write_file(install / "KELM_QORCOMM.INI",
                            std::string("[SOFTNAME]\r\nTAVRO=") + c.port_code + "\r\n");
    EXPECT_EQ(commonlib_W_sNetworkType(), c.type);
  }
  unsetenv("PLCSUITE_INSTALL_DIR");
}

TEST(Formatting, FixedDecimals) {
  const struct {
    double value;
    int precision;
    const char* text;
  } cases[] = {
      {3.14159, 2, "3.14"}, {3.14159, 0, "3"}, {-0.5, 3, "-0.500"}, {1234.5, 1, "1234.5"},
  };
  for (const auto& c : cases) {
    char text[COMMONLIB_FLOAT_TEXT_SIZE];
    // The return value is the length of the text written.
    EXPECT_EQ(commonlib_T_GetStrLongToFloat(c.value, c.precision, text),
              static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(text, c.text);
  }
  char text[COMMONLIB_FLOAT_TEXT_SIZE];
  // A huge value with a long precision must still yield a terminated text shorter than the buffer.
  const int n = commonlib_T_GetStrLongToFloat(1e308, 16, text);
  EXPECT_EQ(n, static_cast<int>(std::strlen(text)));
  EXPECT_LT(n, COMMONLIB_FLOAT_TEXT_SIZE);
}

TEST(FileDate, SetsTheModificationTime) {
  const fs::path dir = testsupport::make_temp_dir("dates");
  const fs::path existing = dir / "data.csv";
  testsupport::write_file(existing, "keep me");
  // A count of seconds since the epoch.
  const std::int32_t when = 1700000000;
  EXPECT_EQ(commonlib_W_ssSetFileDate(existing.string().c_str(), when), 1);
  // The file clock is converted to the system clock so whole seconds can be compared with the
  // value set.
  const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(existing));
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(written.time_since_epoch()).count(), when);
  // Setting the date leaves the contents alone.
  EXPECT_EQ(testsupport::read_file(existing), "keep me");

  const fs::path missing = dir / "new.csv";
  // A file that does not exist is created and then dated.
  EXPECT_EQ(commonlib_W_ssSetFileDate(missing.string().c_str(), when), 1);
  EXPECT_TRUE(fs::exists(missing));

  // A folder that does not exist, and a null name, both give 0.
  EXPECT_EQ(commonlib_W_ssSetFileDate((dir / "no" / "folder.csv").string().c_str(), when), 0);
  EXPECT_EQ(commonlib_W_ssSetFileDate(nullptr, when), 0);
}

TEST(InstallFolder, FromTheRegistry) {
  const char* key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\QornetManager";
  char folder[COMMONLIB_INSTALL_FOLDER_SIZE] = "untouched";
  // On failure the buffer keeps its old contents.
  EXPECT_EQ(commonlib_T_GetManagerInstFolder(folder), -1);  // not registered
  EXPECT_STREQ(folder, "untouched");

  ASSERT_TRUE(platform::registry::set_string(key, "Other", "x"));
  // The key alone is not enough; the InstallLocation value must exist.
  EXPECT_EQ(commonlib_T_GetManagerInstFolder(folder), -1);  // key without the value
  EXPECT_STREQ(folder, "untouched");

  ASSERT_TRUE(platform::registry::set_string(key, "InstallLocation", "/opt/qornet"));
  EXPECT_EQ(commonlib_T_GetManagerInstFolder(folder), 0);
  EXPECT_STREQ(folder, "/opt/qornet");

  ASSERT_TRUE(platform::registry::set_string(key, "InstallLocation", std::string(200, 'p')));
  EXPECT_EQ(commonlib_T_GetManagerInstFolder(folder), 0);
  // A 200-character value comes back cut to 127 characters.
  EXPECT_EQ(std::string(folder), std::string(127, 'p'));
}

// Puts a recording xdg-open first on PATH, so opening help can be checked without a desktop.
class Help : public testing::Test {
 protected:
  void SetUp() override {
    // A stand-in desktop opener that records its arguments.
    bin_ = testsupport::make_temp_dir("bin");
    record_ = testsupport::make_temp_dir("record") / "args.txt";
    // The script prints the argument count and then each argument on its own line into a temporary
    // file, and renames it only when complete, so recorded() never reads a half-written record.
    testsupport::write_file(bin_ / "xdg-open",
                            "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$HELP_RECORD.tmp\"\n"
                            "mv \"$HELP_RECORD.tmp\" \"$HELP_RECORD\"\n");
    // Makes the script executable for its owner.
    fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    old_path_ = path != nullptr ? path : "";
    // Prepended, so this opener is found before any real one.
    setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
    setenv("HELP_RECORD", record_.string().c_str(), 1);
  }
  // Only PATH is restored; HELP_RECORD stays set.
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }

  std::optional<std::string> recorded() {
    // Polls up to 500 times, 10 ms apart (about 5 s), since the opener may run after the help call
    // has returned.
    for (int i = 0; i < 500; ++i) {
      if (fs::exists(record_)) return testsupport::read_file(record_);
      platform::sleep_ms(10);
    }
    return std::nullopt;
  }

  fs::path bin_;
  fs::path record_;
  std::string old_path_;
};

TEST_F(Help, OpensTheHelpFileAsOneArgument) {
  // Blanks and shell syntax in the folder reach the viewer untouched.
  const fs::path program = testsupport::make_temp_dir("program") / "Tavro $(touch pwned); x";
  fs::create_directories(program);
  testsupport::write_file(program / "tavro.chm", "help");
  commonlib_test::write_location_ini(program.string(), "");

  // A nonzero result means the viewer was started.
  EXPECT_NE(commonlib_K_HelpDisp(106), 0);
  const auto args = recorded();
  ASSERT_TRUE(args);
  // The leading 1 is the argument count: the whole path arrived as a single argument.
  EXPECT_EQ(*args, "1\n" + (program / "tavro.chm").string() + "\n");
  // The substitution never ran, so no file was created.
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST_F(Help, NothingToOpen) {
  const fs::path program = testsupport::make_temp_dir("program");
  commonlib_test::write_location_ini(program.string(), "");
  EXPECT_EQ(commonlib_K_HelpDisp(100), 0);  // no help file

  // An upper-case name this time; the call below fails only because no opener can be found.
  testsupport::write_file(program / "TAVRO.CHM", "help");
  // A PATH with no opener in it.
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(commonlib_K_HelpDisp(100), 0);  // no opener
  EXPECT_FALSE(fs::exists(record_));
}

}  // namespace
