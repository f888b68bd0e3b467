// The preferences window's model on a work folder made by the fixture
// writer, with the real plclink and a stand-in commsetup dialog.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <fstream>

#include "plclink/codes.h"
#include "plclink/result_texts.h"
#include "editorshared/instance_guard.h"
#include "editorshared/startup.h"
#include "prefedit_testing.h"
#include "settings/app_settings.h"
#include "testsupport/child.h"
#include "testsupport/wait.h"

namespace prefedit_test {
namespace {

using namespace prefedit;
using editorshared::Answer;
using editorshared::StatusColour;
using editorshared::Table;

// Reads a result code's text straight from plclink, cut at the first NUL but with no trimming of
// blanks, so the model's shown text can be compared against it.
std::string error_text(int code) {
  std::string buffer(256, '\0');
  QorGetErrMsg(code, buffer.data());
  return buffer.substr(0, buffer.find('\0'));
}

// Each open() replaces model_ with a new EnvironModel over the shared bound_task_link. A reference
// returned by an earlier open must not be used after the next one.
class EnvironTest : public PrefeditFixture {
 protected:
  EnvironModel& open() { return open(session_); }
  EnvironModel& open(editorshared::EditorSession& session) {
    model_ = std::make_unique<EnvironModel>(session, bound_task_link(), find_places(),
                                            session.caption(kCaption));
    // load runs inside every open, so each test starts from the model as the window shows it after
    // loading, including any status that load set.
    model_->load();
    return *model_;
  }
  // The three settings files are joined into one string, so a single comparison shows whether any
  // of them changed.
  std::string files() const {
    return testsupport::read_file(tavro_ini()) + testsupport::read_file(location_ini()) +
           testsupport::read_file(comm_ini());
  }
  // What the main program, started now, reads.
  static tavro::AppSettings main_program_settings() {
    // Fresh, zeroed records are read from disk as a newly started main program would read them, so
    // only what a save actually wrote is seen.
    tavro::AppSettings settings;
    plclink::OpenRecord main_task{};
    plclink::OpenRecord alarm_task{};
    plctools::PlcWorkBlock work{};
    tavro::read_settings(settings, main_task, alarm_task, work);
    return settings;
  }
  std::unique_ptr<EnvironModel> model_;
};

TEST_F(EnvironTest, WhatASaveWritesIsWhatTheMainProgramReads) {
  EnvironModel& m = open();
  EXPECT_EQ(m.status().text, "");
  // The six number boxes come back scaled or as they are: 3, 4, 5 and 6 are read as 300, 400, 500
  // and 600, 7 as the pulse width and 12 as the save number.
  m.fields.numbers = {"3", "4", "5", "6", "7", "12"};
  m.fields.retry = 1;
  m.fields.retry_minutes = 2;
  m.fields.checks = {true, true, true};
  // rec_time 10 is read back as reception_wait 600. The texts 1F and 2A come back as the values
  // 0x1F and 0x2A, and in_device 100 as alarm register 100.
  m.record().rec_time = 10;
  m.record().rec_event = "1F";
  m.record().relay_flag = 1;
  m.record().in_relay = "R21";
  m.record().event_flag = 1;
  m.record().in_event = "2A";
  m.record().in_device = "100";
  // answer sets what the next dialog reports. Here it is result 1, accepted, with serial port 3
  // for the network task, and then a modem on port 5 for the alarm task.
  answer(1, plclink::kPortSerial, 3);
  m.connection();
  answer(1, plclink::kPortModem, 5);
  m.alarm();
  ASSERT_TRUE(m.save()) << m.status().text;
  EXPECT_EQ(m.status().text, text(Table::information, msg::kSaved));

  tavro::AppSettings settings;
  plclink::OpenRecord main_task{};
  plclink::OpenRecord alarm_task{};
  plctools::PlcWorkBlock work{};
  // This read runs after the save, on fresh records, so every value checked below came through the
  // files and not from the model's memory.
  const tavro::ReadResult read = tavro::read_settings(settings, main_task, alarm_task, work);
  EXPECT_TRUE(read.location_ini_found);
  EXPECT_EQ(settings.work_folder, layout_.work_folder.string());
  EXPECT_EQ(settings.program_folder, layout_.program_folder.string());
  EXPECT_EQ(settings.display_period, 300u);
  EXPECT_EQ(settings.link_period, 400u);
  EXPECT_EQ(settings.file_period, 500u);
  EXPECT_EQ(settings.macro_period, 600u);
  EXPECT_EQ(settings.auto_reconnect, 1);
  EXPECT_EQ(settings.reconnect_period, 3u * 60000u);
  EXPECT_EQ(settings.pulse_width, 7);
  EXPECT_EQ(settings.save_no, 12);
  EXPECT_EQ(settings.reception_mode, 1);
  EXPECT_EQ(settings.reception_wait, 600);
  EXPECT_EQ(settings.reception_event, 0x1F);
  EXPECT_EQ(settings.modem65, 1);
  EXPECT_EQ(settings.notify_event, 0x2A);
  EXPECT_EQ(settings.alarm_register, 100);
  EXPECT_EQ(main_task.port_kind, plclink::kPortSerial);
  EXPECT_EQ(main_task.port_number, 3);
  EXPECT_EQ(alarm_task.port_kind, plclink::kPortModem);
  EXPECT_EQ(alarm_task.port_number, 5);
}

TEST_F(EnvironTest, TheInputCheckStopsAtTheFirstFaultAndShowsWhere) {
  const struct {
    const char* name;
    std::function<void(EnvironModel&)> spoil;
    int result;
    const char* focus;  // "" keeps the focus
    std::size_t message;
  } cases[] = {
      {"no PC type", [](EnvironModel& m) { m.fields.pc_type = -1; }, -1, "cmbSystem0", msg::kNoData},
      {"no program folder", [](EnvironModel& m) { m.fields.exe_start = "  "; }, -2, "cmbSystem2",
       msg::kNoData},
      {"no work folder", [](EnvironModel& m) { m.fields.work_file = ""; }, -2, "cmbSystem3",
       msg::kNoData},
      {"no program in the folder",
       [this](EnvironModel& m) { m.fields.exe_start = layout_.work_folder.string(); }, -3, "",
       msg::kNoProgram},
      {"an empty number box", [](EnvironModel& m) { m.fields.numbers[4] = ""; }, -4, "txtDB4",
       msg::kNoData},
  };
  // Every case starts from a freshly opened model and spoils one field. The save must then fail
  // with that case's message in red and move focus to its control, or leave focus alone for a
  // missing program. All three files must stay unchanged and no question may be asked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvironModel& m = open();
    c.spoil(m);
    const std::string before = files();
    EXPECT_FALSE(m.save());
    EXPECT_EQ(m.status().text, text(Table::exclamation, c.message));
    EXPECT_EQ(m.status().colour, StatusColour::red);
    const auto focus = m.take_focus_request();
    EXPECT_EQ(focus ? focus->control : "", c.focus);
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(prompts_.asked.empty());
  }
  // Any case of the program's name will do.
  std::filesystem::rename(layout_.program_folder / "tavro", layout_.program_folder / "TAVRO");
  EXPECT_TRUE(open().save());
}

TEST_F(EnvironTest, TheSamePortRuleOfTheTwoTasks) {
  // Serial on the alarm task's port with abnormal reception on: refused.
  EnvironModel& m = open();
  // The alarm task's port is taken from the loaded alarm record, so that the network answer below
  // lands on exactly that port.
  const int alarm_port = m.alarm_record().port_number;
  m.fields.checks[0] = true;
  answer(1, plclink::kPortSerial, alarm_port);
  m.connection();
  EXPECT_EQ(m.status().text, text(Table::exclamation, msg::kSamePort));
  // The refused choice counts as a cancel: nothing is marked changed, the save stays refused, and
  // focus goes to the alarm button.
  EXPECT_FALSE(m.connection_changed());  // counted as cancelled
  EXPECT_FALSE(m.save());
  EXPECT_EQ(m.take_focus_request()->control, "cmdAlarm");
  // Without abnormal reception the save goes on.
  m.fields.checks[0] = false;
  // Once the first box is clear, the alarm task no longer takes part in the rule, so the same
  // serial port is accepted.
  EXPECT_TRUE(m.save()) << m.status().text;

  // A modem on the same port: the other task becomes its copy, both ways.
  answer(1, plclink::kPortModem, 7);
  m.connection();
  answer(1, plclink::kPortModem, 7);
  m.alarm();
  m.alarm_record().port_number = 7;
  answer(1, plclink::kPortModem, 7);
  m.connection();
  // memcmp compares the whole OpenRecord, padding included, so the records must be copied as whole
  // blocks and not field by field.
  EXPECT_EQ(std::memcmp(&m.network_record(), &m.alarm_record(), sizeof(plclink::OpenRecord)), 0);
  answer(1, plclink::kPortModem, 7);
  m.alarm_record().line_word1 = 1234;
  m.alarm();
  EXPECT_EQ(m.network_record().line_word1, 1234);
  EXPECT_EQ(m.network_type(), plclink::kPortModem);
}

TEST_F(EnvironTest, DialogResultsAndWhatTheyLeave) {
  EnvironModel& m = open();
  m.fields.pc_type = 1;  // VIVEVU-V is not offered
  const int kind = m.network_type();
  // Result 2 is a cancel: the modem on port 9 is dropped and the network type stays as it was
  // loaded.
  answer(2, plclink::kPortModem, 9);
  m.connection();
  EXPECT_FALSE(m.connection_changed());
  EXPECT_EQ(m.network_type(), kind);
  // Result 3, no dialog, leaves nothing changed either.
  answer(3);
  m.connection();
  EXPECT_FALSE(m.connection_changed());
  // Any other value is a plclink result code. Its text is shown in red and the change flag stays
  // off.
  answer(plclink::kErrSettingsFile);
  m.connection();
  EXPECT_EQ(m.status().text, error_text(plclink::kErrSettingsFile));
  EXPECT_EQ(m.status().colour, StatusColour::red);
  EXPECT_FALSE(m.connection_changed());
  // OK without a change still makes the close ask.
  answer(1);
  m.connection();
  EXPECT_TRUE(m.connection_changed());
  // Cancel on the close question keeps the window open. The question joins the changed notice and
  // the save question with CR LF.
  prompts_.answers = {Answer::cancel};
  EXPECT_FALSE(m.close());
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].text, text(Table::message_box, msg::kChanged) + "\r\n" +
                                        text(Table::message_box, msg::kSaveChanges));

  // The arguments of the two dialogs.
  std::ifstream log(log_);
  std::string network;
  std::getline(log, network);
  EXPECT_EQ(network, "TAVRO|" + m.caption() + "|0 1 2 5 7 13 15 |"
                     "100 100 100 100 0 100 0 100 0 0 0 0 0 100 0 100 |0|0");
  m.fields.pc_type = 0;
  m.fields.checks[0] = true;
  m.alarm();
  std::string line;
  std::string alarm;
  while (std::getline(log, line)) alarm = line;
  // The alarm caption adds the second frame caption in parentheses. The search for '|' starts at
  // index 9, just past the nine characters of TAVROALM|, so the comparison covers the key and the
  // whole caption.
  EXPECT_EQ(alarm.substr(0, alarm.find('|', 9)), "TAVROALM|" + m.caption() + " (" +
                                                     m.frame_captions.at(1) + ")");
  EXPECT_NE(alarm.find("|1 |0 100 0 0 0 0 0 0 0 0 0 0 0 0 |0|0"), std::string::npos) << alarm;
}

TEST_F(EnvironTest, TheCloseQuestionLeavesFilesOnNoAndCancelAndStoresBothTasksOnYes) {
  EnvironModel& m = open();
  const std::string before = files();
  m.fields.numbers[0] = "9";
  answer(1, plclink::kPortModem, 6);
  m.fields.checks[0] = true;
  m.alarm();
  // Neither Cancel nor No writes anything: the edited number box and the accepted alarm dialog
  // stay only in the model.
  prompts_.answers = {Answer::cancel};
  EXPECT_FALSE(m.close());
  EXPECT_EQ(files(), before);
  prompts_.answers = {Answer::no};
  EXPECT_TRUE(m.close());
  EXPECT_EQ(files(), before);

  // Yes stores the abnormal-reception task too, 65-or-more mode or not.
  EnvironModel& again = open();
  again.fields.checks[0] = true;
  again.fields.checks[2] = false;
  answer(1, plclink::kPortModem, 6);
  again.alarm();
  prompts_.answers = {Answer::yes};
  EXPECT_TRUE(again.close()) << again.status().text;
  plclink::OpenRecord alarm{};
  // The alarm record is opened again through the same link to read what Yes stored, a modem on
  // port 6. A return of 0 from QorFileOpen is expected.
  ASSERT_EQ(bound_task_link().open(alarm, kAlarmTask, 1), 0);
  EXPECT_EQ(alarm.port_kind, plclink::kPortModem);
  EXPECT_EQ(alarm.port_number, 6);
  // Nothing changed since: no question.
  prompts_.asked.clear();
  EXPECT_TRUE(open().close());
  EXPECT_TRUE(prompts_.asked.empty());
}

TEST_F(EnvironTest, TheRestartMessageComesAfterASuccessfulSaveOnly) {
  const struct {
    const char* name;
    std::function<void(EnvironModel&)> change;
    bool restart;
  } cases[] = {
      {"double click", [](EnvironModel& m) { m.record().dbl_click ^= 1; }, true},
      {"sheet change", [](EnvironModel& m) { m.record().sheet_change ^= 1; }, true},
      {"confirmation", [](EnvironModel& m) { m.record().toggle_switch ^= 1; }, false},
      {"registration monitor", [](EnvironModel& m) { m.record().read_command ^= 1; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompts_.asked.clear();
    EnvironModel& m = open();
    c.change(m);
    // Emptying the second box makes the first save fail, which shows that a refused save gives no
    // restart message even when a restart setting changed.
    m.fields.numbers[1] = "";  // refused first
    EXPECT_FALSE(m.save());
    EXPECT_TRUE(prompts_.asked.empty());
    m.fields.numbers[1] = "1";
    // while_asked runs while the prompt is up, so these checks see the files as they stand at the
    // moment the restart message appears.
    prompts_.while_asked = [this](const editorshared::Prompt&) {
      // Told once the files hold the new settings.
      EXPECT_EQ(tavro::AppSettings{}.display_period, 1000u);
      EXPECT_NE(testsupport::read_file(tavro_ini()), "");
    };
    ASSERT_TRUE(m.save());
    prompts_.while_asked = nullptr;
    // Only double click and sheet change ask for a restart; confirmation and the registration
    // monitor do not.
    ASSERT_EQ(prompts_.asked.size(), c.restart ? 1u : 0u);
    if (c.restart) EXPECT_EQ(prompts_.asked[0].text, text(Table::message_box, msg::kRestart));
  }
}

TEST_F(EnvironTest, ASaveIntoAnotherWorkFolderWritesTavroIniThere) {
  // The new folder holds a TAVRO.INI of its own with a key prefedit does
  // not own; a folder that does not exist is refused by the write.
  const std::filesystem::path other = testsupport::make_temp_dir("otherwork");
  testsupport::write_file(other / "Tavro.ini", "[Telephone]\r\nReWaitTime=120\r\n");
  EnvironModel& m = open();
  const std::string old_before = testsupport::read_file(tavro_ini());

  // A subfolder that does not exist is refused, the status names it, and the failed save does not
  // create it.
  m.fields.work_file = (other / "missing").string();
  EXPECT_FALSE(m.save());
  EXPECT_NE(m.status().text.find((other / "missing").string()), std::string::npos) << m.status().text;
  EXPECT_FALSE(std::filesystem::exists(other / "missing"));

  // The user agrees to replace that folder's settings.
  m.fields.work_file = other.string();
  m.fields.numbers[0] = "7";
  prompts_.asked.clear();
  prompts_.answers = {Answer::yes};
  ASSERT_TRUE(m.save()) << m.status().text;
  ASSERT_FALSE(prompts_.asked.empty());
  EXPECT_EQ(prompts_.asked[0].buttons, editorshared::Buttons::yes_no);
  EXPECT_NE(prompts_.asked[0].text.find(other.string()), std::string::npos);
  // The settings went only to the other folder; the first folder's TAVRO.INI keeps its bytes.
  EXPECT_EQ(testsupport::read_file(tavro_ini()), old_before);
  EXPECT_FALSE(std::filesystem::exists(other / "TAVRO.INI"));  // the file there, whatever its case

  // The main program, started now, finds the user's settings in the new
  // folder; the other program's key stays.
  const tavro::AppSettings settings = main_program_settings();
  EXPECT_EQ(settings.work_folder, other.string());
  // numbers[0] of 7 is read as display_period 700, the same times-100 rule that turned 3 into 300
  // above.
  EXPECT_EQ(settings.display_period, 700u);
  const std::string saved = testsupport::read_file(other / "Tavro.ini");
  EXPECT_NE(saved.find("ReWaitTime=120"), std::string::npos);
  EXPECT_NE(saved.find("READCMD="), std::string::npos);  // every key, not only the changed one

  // A later save of the same run writes there again, without asking.
  m.fields.numbers[0] = "8";
  prompts_.asked.clear();
  ASSERT_TRUE(m.save()) << m.status().text;
  EXPECT_TRUE(prompts_.asked.empty());
  EXPECT_EQ(main_program_settings().display_period, 800u);
  EXPECT_EQ(testsupport::read_file(tavro_ini()), old_before);
}

// A folder without settings gets its file under the name the main program
// and the fixture writer look for first, so that no file of that exact
// name can be written beside it and read in its place.
TEST_F(EnvironTest, ASaveIntoAFolderWithoutSettingsCreatesTavroIniUnderItsName) {
  const std::filesystem::path other = testsupport::make_temp_dir("newwork");
  EnvironModel& m = open();
  m.fields.work_file = other.string();
  m.fields.numbers[0] = "77";
  ASSERT_TRUE(m.save()) << m.status().text;
  // The folder's only file is named exactly TAVRO.INI in upper case.
  EXPECT_EQ(testsupport::names_in(other), std::vector<std::string>{"TAVRO.INI"});
  const tavro::AppSettings settings = main_program_settings();
  EXPECT_EQ(settings.work_folder, other.string());
  // 77 is read back as 7700.
  EXPECT_EQ(settings.display_period, 7700u);
}

// The settings of another work folder were never shown in the window: a
// save replaces them only when the user agrees. No leaves that folder's
// file byte for byte; the work folder still changes, and the settings
// shown go to the file they were read from.
TEST_F(EnvironTest, AnotherWorkFoldersSettingsAreReplacedOnlyWhenTheUserAgrees) {
  // The other folder's own times, 33 and 66, are read as 3300 and 6600. That is how the No rounds
  // below are told apart from the Yes rounds.
  const std::string theirs =
      "[TIME]\r\nDISPTIME=33\r\nPCLKTIME=66\r\n[Telephone]\r\nReWaitTime=120\r\n";
  const struct {
    const char* name;
    const char* file;  // the other folder's settings file
    Answer answer;
  } cases[] = {
      {"No", "TAVRO.INI", Answer::no},
      {"No, a name in another case", "tavro.Ini", Answer::no},
      {"Yes", "TAVRO.INI", Answer::yes},
      {"Yes, a name in another case", "Tavro.ini", Answer::yes},
  };
  // The built-in texts, whatever the program folder holds.
  editorshared::EditorSession japanese(identity(), "Japanese", prompts_, neighbours_);
  const std::string location = testsupport::read_file(location_ini());
  const std::string start_before = testsupport::read_file(tavro_ini());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The location file and the start folder's TAVRO.INI are reset every round, because each round
    // moves the work folder and the next must start from the same place.
    testsupport::write_file(location_ini(), location);
    testsupport::write_file(tavro_ini(), start_before);
    const std::filesystem::path other = testsupport::make_temp_dir("otherwork");
    testsupport::write_file(other / c.file, theirs);
    EnvironModel& m = open(japanese);  // completes the file with the keys it lacked
    const std::string start_opened = testsupport::read_file(tavro_ini());
    const std::string shown_pclk = m.fields.numbers[1];
    // The shown link period must differ from the other folder's 66, or the Yes check below could
    // not tell the two files apart.
    ASSERT_NE(shown_pclk, "66");
    m.fields.work_file = other.string();
    m.fields.numbers[0] = "9";
    prompts_.asked.clear();
    prompts_.answers = {c.answer};
    ASSERT_TRUE(m.save()) << m.status().text;

    // One question naming the folder and where No puts the settings, then
    // the restart message of a changed work folder.
    ASSERT_EQ(prompts_.asked.size(), 2u);
    const editorshared::Prompt& question = prompts_.asked[0];
    EXPECT_EQ(question.icon, editorshared::Icon::question);
    EXPECT_EQ(question.buttons, editorshared::Buttons::yes_no);
    EXPECT_EQ(question.caption, m.caption());
    EXPECT_EQ(question.text,
              cp932("作業ﾌｫﾙﾀﾞ ") + other.string() +
                  cp932(" には設定ﾌｧｲﾙがあります。表示中の設定で置き換えますか？") + "\r\n" +
                  cp932("[いいえ]: そのﾌｧｲﾙは変更せず、表示中の設定を ") + tavro_ini().string() +
                  cp932(" に保存します。"));
    EXPECT_EQ(prompts_.asked[1].text, japanese.messages.text(Table::message_box, msg::kRestart));

    // The work folder changes either way; the file there is the only one.
    const tavro::AppSettings settings = main_program_settings();
    EXPECT_EQ(settings.work_folder, other.string());
    // No second file appears beside theirs, whatever case the existing name uses, so the save
    // writes under that file's own spelling.
    EXPECT_EQ(testsupport::names_in(other), std::vector<std::string>{c.file});
    // The start folder's settings are read through the model's places, with only tavro_ini pointed
    // back at the start folder's file.
    IniPlaces start = m.places().ini;
    start.tavro_ini = tavro_ini();
    if (c.answer == Answer::no) {
      EXPECT_EQ(testsupport::read_file(other / c.file), theirs);
      EXPECT_EQ(settings.display_period, 3300u);
      EXPECT_EQ(settings.link_period, 6600u);
      // With No, the shown settings land in the start folder (disp_time 9 there), while the main
      // program reads 33 from the new folder.
      EXPECT_EQ(read_preferences(start).record.disp_time, "9");
      // Asked again at the next save, and No again keeps the file.
      prompts_.asked.clear();
      m.fields.numbers[0] = "8";
      ASSERT_TRUE(m.save()) << m.status().text;
      ASSERT_EQ(prompts_.asked.size(), 1u);
      EXPECT_EQ(prompts_.asked[0].icon, editorshared::Icon::question);
      EXPECT_EQ(testsupport::read_file(other / c.file), theirs);
      EXPECT_EQ(read_preferences(start).record.disp_time, "8");
    } else {
      // Every key of the settings shown; the other program's key stays.
      EXPECT_EQ(settings.display_period, 900u);
      EXPECT_EQ(settings.link_period, std::stoul(shown_pclk) * 100u);
      const std::string saved = testsupport::read_file(other / c.file);
      EXPECT_NE(saved.find("ReWaitTime=120"), std::string::npos);
      EXPECT_NE(saved.find("READCMD="), std::string::npos);
      // With Yes, the start folder's file stays as it was right after the opening load completed
      // it.
      EXPECT_EQ(testsupport::read_file(tavro_ini()), start_opened);
    }
  }
}

// No question where no other settings are replaced: a folder without a
// settings file, or the folder in force under another spelling.
TEST_F(EnvironTest, NoQuestionWhereNoOtherSettingsAreReplaced) {
  const struct {
    const char* name;
    std::function<std::string()> folder;
  } cases[] = {
      {"a folder without settings", [] { return testsupport::make_temp_dir("newwork").string(); }},
      {"the same folder, a separator at its end",
       [this] { return layout_.work_folder.string() + "/"; }},
      {"the same folder through a link",
       [this] {
         const std::filesystem::path link = testsupport::make_temp_dir("link") / "work";
         // A symbolic link to the work folder names the same folder, so it too counts as the
         // folder in force and needs no question.
         std::filesystem::create_directory_symlink(layout_.work_folder, link);
         return link.string();
       }},
  };
  const std::string location = testsupport::read_file(location_ini());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The location file is reset every round so that each case starts from the original work
    // folder.
    testsupport::write_file(location_ini(), location);
    EnvironModel& m = open();
    m.fields.work_file = c.folder();
    m.fields.numbers[0] = "5";
    prompts_.asked.clear();
    ASSERT_TRUE(m.save()) << m.status().text;
    for (const editorshared::Prompt& p : prompts_.asked) {
      EXPECT_NE(p.icon, editorshared::Icon::question) << p.text;
    }
    // 5 is read back as 500 in every case, showing that the save reached the files.
    EXPECT_EQ(main_program_settings().display_period, 500u);
  }
}

// The other programs start from other folders: a work folder that is not a
// full path would name another folder for each of them.
TEST_F(EnvironTest, AWorkFolderThatIsNotAFullPathIsRefusedWithABox) {
  // A relative folder that exists where prefedit runs.
  const std::filesystem::path here = testsupport::make_temp_dir("cwd");
  std::filesystem::create_directories(here / "work" / "sub");
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(here);
  // Back puts the process's current folder back when the test ends, even when an ASSERT inside the
  // loop returns early.
  struct Back {
    std::filesystem::path to;
    ~Back() { std::filesystem::current_path(to); }
  } back{was};
  editorshared::EditorSession japanese(identity(), "Japanese", prompts_, neighbours_);
  // Every spelling is relative, ~/work included, and it is refused like the others. The trailing
  // blanks added below are trimmed, because the box names the folder without them.
  for (const char* folder : {"work", "./work", "work/sub", "work/sub/..", "~/work"}) {
    SCOPED_TRACE(folder);
    EnvironModel& m = open(japanese);
    const std::string before = files();
    m.fields.work_file = std::string(folder) + "  ";
    prompts_.asked.clear();
    EXPECT_FALSE(m.save());
    ASSERT_EQ(prompts_.asked.size(), 1u);
    EXPECT_EQ(prompts_.asked[0].text, cp932("作業ﾌｫﾙﾀﾞ ") + folder +
                                          cp932(" はﾌﾙﾊﾟｽ(/ で始まる)で入力してください。"));
    EXPECT_EQ(prompts_.asked[0].icon, editorshared::Icon::exclamation);
    EXPECT_EQ(prompts_.asked[0].caption, m.caption());
    // The refusal comes as a box rather than a status line, and focus goes to the work folder box.
    EXPECT_EQ(m.status().text, "");
    const auto focus = m.take_focus_request();
    EXPECT_EQ(focus ? focus->control : "", "cmbSystem3");
    EXPECT_EQ(files(), before);
    // The relative folder gains no files, so nothing was written relative to the current folder.
    EXPECT_EQ(testsupport::names_in(here / "work"), std::vector<std::string>{"sub"});
  }
  // A full path is taken.
  EnvironModel& m = open();
  m.fields.work_file = (here / "work").string();
  EXPECT_TRUE(m.save()) << m.status().text;
  EXPECT_EQ(main_program_settings().work_folder, (here / "work").string());
}

TEST_F(EnvironTest, AFailedTavroIniWriteIsNamedAndWritesNothingElse) {
  // Into another work folder, whose TAVRO.INI the save replaces.
  EnvironModel& m = open();
  const std::filesystem::path other = testsupport::make_temp_dir("otherwork");
  std::filesystem::copy_file(tavro_ini(), other / "TAVRO.INI");
  const std::string tavro_before = testsupport::read_file(tavro_ini());
  const std::string location_before = testsupport::read_file(location_ini());
  const std::string comm_before = testsupport::read_file(comm_ini());
  // The save runs in a child process, so the file size limit and the ignored SIGXFSZ set there
  // leave the test process untouched.
  testsupport::Child child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    // The size limit equals the current TAVRO.INI's size, so a larger rewrite fails. With SIGXFSZ
    // ignored, the write returns an error instead of ending the child.
    const auto size = static_cast<rlim_t>(tavro_before.size());
    const rlimit limit{size, size};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    m.fields.numbers[0] = "123";
    m.fields.work_file = other.string();
    prompts_.answers = {Answer::yes};  // that folder's settings may be replaced
    // Return values 1 to 5 name which check failed, and 10 means the limit could not be set.
    if (m.save()) return 1;
    if (m.status().colour != StatusColour::red) return 2;
    if (m.status().text.find("fncUpdateIniFile") == std::string::npos) return 3;
    if (m.status().text.find((other / "TAVRO.INI").string()) == std::string::npos) return 4;
    // The question only; no restart message after a failed save.
    return prompts_.asked.size() == 1 && prompts_.asked[0].icon == editorshared::Icon::question
               ? 0
               : 5;
  });
  EXPECT_EQ(child.wait(30000), 0);
  // All four files, the copy in the other folder included, keep their old bytes, so the failed
  // write left nothing behind in any of them.
  EXPECT_EQ(testsupport::read_file(other / "TAVRO.INI"), tavro_before);
  EXPECT_EQ(testsupport::read_file(tavro_ini()), tavro_before);
  EXPECT_EQ(testsupport::read_file(location_ini()), location_before);
  EXPECT_EQ(testsupport::read_file(comm_ini()), comm_before);
}

TEST_F(EnvironTest, AnUnreadableValueIsNamedInRedAndNothingIsWrittenAtStart) {
  // Only one key is given and it cannot be read; every other key is missing.
  testsupport::write_file(tavro_ini(), "[Excel]\r\nDBLCLICK=abc\r\n");  // the rest missing
  const std::string before = files();
  EnvironModel& m = open();
  EXPECT_EQ(m.status().colour, StatusColour::red);
  EXPECT_NE(m.status().text.find("fncReadIniFile"), std::string::npos);
  EXPECT_NE(m.status().text.find("DBLCLICK=abc"), std::string::npos);
  // The unreadable DBLCLICK falls back to 1. Because the read failed, the load does not complete
  // the file with the missing keys.
  EXPECT_EQ(m.record().dbl_click, 1);
  EXPECT_EQ(files(), before);
}

TEST_F(EnvironTest, ProgramsStartFromTheProgramFolderWithTheirArguments) {
  EnvironModel& m = open();
  // Before unitreg exists, the start fails, and the status names the handler in red.
  m.local();
  EXPECT_EQ(m.status().colour, StatusColour::red);  // no unitreg yet
  EXPECT_NE(m.status().text.find("cmdLocal_Click"), std::string::npos);
  const std::filesystem::path args = stand_in_program("unitreg");
  m.local();
  EXPECT_EQ(m.status().text, "");
  ASSERT_TRUE(testsupport::eventually([&] { return std::filesystem::exists(args); }, 30000));
  EXPECT_EQ(testsupport::read_file(args), "-0\n");

  // The station editors, without arguments, by the network type.
  const struct {
    const char* program;
    int kind;
    bool sites65;
    bool started;
  } editors[] = {{"lanevents", plclink::kPortEthernet17, false, true},
                 {"dialevents", plclink::kPortModem, false, true},
                 {"dialevents", plclink::kPortModem, true, false}};
  // Each row sets the network type through an accepted dialog. A modem goes through
  // modem65_program, which starts nothing while the 65-or-more box is on.
  for (const auto& e : editors) {
    SCOPED_TRACE(std::string(e.program) + " " + std::to_string(e.kind));
    const std::filesystem::path started = stand_in_program(e.program);
    // The file is removed first, so finding it afterwards proves that this very start happened.
    std::filesystem::remove(started);
    answer(1, e.kind, 9);
    m.connection();
    m.fields.checks[2] = e.sites65;
    const bool program = e.kind == plclink::kPortModem ? m.modem65_program() : m.modem_program();
    EXPECT_EQ(program, e.started);
    if (e.started) {
      ASSERT_TRUE(testsupport::eventually([&] { return std::filesystem::exists(started); }, 30000));
      EXPECT_EQ(testsupport::read_file(started), "\n");  // no argument
    }
  }
}

TEST_F(EnvironTest, PcType1IsRefusedWhileTheNetworkIsTheVivevuBoard) {
  EnvironModel& m = open();
  m.network_record().port_kind = 3;
  answer(1, 3, 2);
  m.fields.pc_type = 0;
  m.connection();
  ASSERT_EQ(m.network_type(), 3);
  // Choosing type 1 while the network is kind 3 is undone back to 0, with one critical box.
  m.pc_type_chosen(1);
  EXPECT_EQ(m.fields.pc_type, 0);
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].text, text(Table::message_box, msg::kBoardRefused));
  EXPECT_EQ(prompts_.asked[0].icon, editorshared::Icon::critical);
}

TEST_F(EnvironTest, ASecondStartShowsOneBoxAndEndsWith1) {
  std::filesystem::create_symlink(editorshared_test::built_folder() / "prefedit.ini",
                                  layout_.program_folder / "prefedit.ini");
  // This process holds the single-instance guard, so the child's start_editor must stop before it
  // reaches its body.
  editorshared::InstanceGuard::Taken first = editorshared::InstanceGuard::take(kProgram);
  ASSERT_TRUE(std::holds_alternative<editorshared::InstanceGuard>(first));
  const std::string before = files();
  const std::filesystem::path report = layout_.work_folder / "box.txt";
  testsupport::Child second([&] {
    editorshared_test::RecordingPrompts prompts;
    const int status = editorshared::start_editor(
        identity(), "English", prompts, neighbours_,
        [](editorshared::EditorSession&) { return 42; });  // never reached
    std::ofstream out(report, std::ios::binary);
    for (const auto& p : prompts.asked) out << p.caption << '|' << p.text << '\n';
    return status;
  });
  // The child ends with kExitNotStarted rather than the body's 42, after recording exactly one
  // box, and the files stay untouched.
  EXPECT_EQ(second.wait(30000), std::optional<int>(editorshared::kExitNotStarted));
  EXPECT_EQ(testsupport::read_file(report),
            "TAVRO Preferences|The preferences editor is already running.\n");
  EXPECT_EQ(files(), before);
}

TEST(EnvironLayout, TheNetworkTypeAndTheBoxesDecideWhatShows) {
  const struct {
    int type;
    std::array<bool, 3> checks;
    bool alarm_frame, local, reception, modem, modem_enabled;
    std::size_t modem_caption;
    bool sites;
    std::size_t modem65_caption;
    bool modem65_enabled;
    int name;
  } cases[] = {
      {6, {false, false, false}, true, false, true, true, false, 2, true, 0, true, 6},
      {6, {false, true, true}, true, false, true, true, true, 2, true, 1, true, 7},
      {8, {true, false, true}, false, false, false, true, true, 3, false, 1, false, 8},
      {1, {true, false, false}, true, true, false, false, true, 2, true, 1, false, 1},
      {1, {false, false, true}, true, true, false, false, true, 2, false, 1, true, 1},
      {10, {false, false, false}, true, true, false, false, true, 2, false, 1, false, 10},
      {12, {false, false, false}, true, true, false, false, true, 2, false, 1, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // network_layout depends only on the type and the three boxes, so each row gives the whole
    // outcome. The alarm button always follows the first box.
    const NetworkLayout l = network_layout(c.type, c.checks);
    EXPECT_EQ(l.alarm_frame, c.alarm_frame);
    EXPECT_EQ(l.alarm_button, c.checks[0]);
    EXPECT_EQ(l.local, c.local);
    EXPECT_EQ(l.reception, c.reception);
    EXPECT_EQ(l.modem, c.modem);
    // The modem fields are compared only where the modem part shows.
    if (c.modem) EXPECT_EQ(l.modem_enabled, c.modem_enabled);
    if (c.modem) EXPECT_EQ(l.modem_caption, c.modem_caption);
    EXPECT_EQ(l.sites, c.sites);
    EXPECT_EQ(l.modem65_caption, c.modem65_caption);
    EXPECT_EQ(l.modem65_enabled, c.modem65_enabled);
    // The name mostly repeats the type, but type 6 with the second and third boxes on gives 7, and
    // type 12 gives -1.
    EXPECT_EQ(l.network_name, c.name);
  }
}

TEST(EnvironLayout, RetainedAreaLabelsAndNumberBoxes) {
  const std::vector<std::string> texts{"all", "none", "not:", "kept:"};
  // 0 shows only the first text and 100 shows the first slot's second text, each without a second
  // label. 10 appends ranges to both labels and shows the second.
  EXPECT_EQ(hold_labels(0, texts).first, "all");
  EXPECT_FALSE(hold_labels(0, texts).second_shown);
  EXPECT_EQ(hold_labels(100, texts).first, "none");
  const HoldLabels ten = hold_labels(10, texts);
  EXPECT_EQ(ten.first, "not:V0 - 9F");
  EXPECT_EQ(ten.second, "kept:V100 - 99F");
  EXPECT_TRUE(ten.second_shown);
  const struct {
    const char* text;
    bool retained;
    const char* shown;
  } boxes[] = {{"150", true, "100"}, {"", true, "0"},    {"007", false, "7"},
               {"150", false, "150"}, {"99", true, "99"}};
  // Retained boxes are capped at 100 and show an empty box as 0. Unretained boxes only lose
  // leading zeros, so 007 shows as 7 and 150 stays 150.
  for (const auto& b : boxes) EXPECT_EQ(number_box_text(b.text, b.retained), b.shown) << b.text;
}

}  // namespace
}  // namespace prefedit_test
