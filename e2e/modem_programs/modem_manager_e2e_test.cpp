// The modem manager's form on the real line: a destination dialled, a
// register read over the call, the call hung up; an empty number; the
// line dropped by the far end and seen by the monitor; and the hang-up
// held by a task of another process that watches the line, until it lets
// go or until it is forced after 300 s (of test time).
#include <gtest/gtest.h>

#include <algorithm>

#include "book/book_file.h"
#include "book/properties_text.h"
#include "form/manager_form.h"
#include "manual_timers.h"
#include "modem_programs_fixture.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/modem.h"
#include "plclink/task_lifecycle.h"
#include "plccmd/word_commands.h"
#include "scripted_host.h"
#include "scripted_prompts.h"
#include "testsupport/child.h"
#include "testsupport/wait.h"

namespace {

using namespace modemmanager;
using modem_test::utf8;

// Station number used both for the simulator's register and for the read over the call.
constexpr int kStation = 1;
constexpr std::int16_t kNoBank = -1;

class ModemManagerEndToEnd : public modem_e2e::ModemProgramsTest {
 protected:
  void SetUp() override {
    ModemProgramsTest::SetUp();
    // Japanese is chosen so the prompt, title and hang-up texts below can be compared as the form
    // builds them; the window is the fixture's liveness token.
    app_.owner = true;
    app_.language = plclink::kLanguageJapanese;
    app_.window = window_->id();
  }

  // The `ASSERT` inside this void helper only leaves the helper, so a failed save does not stop
  // the test by itself.
  void write_book(std::vector<modem::DestinationRow> rows) {
    std::vector<modem::DestinationEntry> entries;
    for (const auto& r : rows) entries.push_back(modem::entry_of(r));
    ASSERT_EQ(modem::save_book(install_dir() / modem::kBookFileName, modem::manager_header(0), entries),
              modem::BookStatus::ok);
  }

  // The form is kept in `form_` so that `expect_hung_up` can inspect it; it shares this fixture's
  // scripted prompts, manual timers and host.
  ManagerForm& open_form() {
    form_ = std::make_unique<ManagerForm>(app_, prompts_, timers_, host_);
    EXPECT_TRUE(form_->open());
    return *form_;
  }

  // A task of this process on COM1's modem that does not dial.
  int open_reader(plclink::OpenRecord& record) {
    record.tool_code = 10;
    if (const int read = QorFileOpen(&record, "E2E"); read != 0) return read;
    // The kind is set after `QorFileOpen` and before `QorStart`, so the task starts as a no-dial
    // modem user and rides the call the form already made.
    record.port_kind = plclink::kPortModemNoDial;
    return QorStart(window_->id(), &record);
  }

  // Checks the form's side and the modem's side of a hang-up, and that connect and the destination
  // list are usable again.
  void expect_hung_up() {
    EXPECT_FALSE(form_->connected());
    EXPECT_FALSE(sim_.modem().call_up());
    EXPECT_EQ(form_->line_record().task_number, 0) << "the form's task is closed";
    EXPECT_TRUE(form_->command_enabled(kCmdConnect));
    EXPECT_TRUE(form_->control_enabled(kDestinationList));
  }

  AppState app_;
  modem_test::ScriptedPrompts prompts_;
  modem_test::ManualTimers timers_;
  // `timers_` is declared before `host_`, so it is built first; swapping the two members would
  // hand `host_` a reference to an unbuilt object.
  modemmanager_test::ScriptedHost host_{timers_};
  std::unique_ptr<ManagerForm> form_;
};

TEST_F(ModemManagerEndToEnd, DialsReadsOverTheCallAndHangsUp) {
  write_book({{"Plant", "0123", "  9600-8-1-N"}});
  ManagerForm& form = open_form();
  form.dial_row(0);
  ASSERT_TRUE(form.connected()) << prompts_.last_text();
  EXPECT_TRUE(sim_.modem().call_up());
  const std::vector<std::string> heard = modem_heard();
  ASSERT_FALSE(heard.empty());
  // The last thing the modem heard is the dial, with the number from the book row and a carriage
  // return.
  EXPECT_EQ(heard.back(), "ATDT0123\r");
  std::vector<std::string> status;
  for (const std::string& s : form.status_lines()) status.push_back(s);
  // The second status line is the ATINIT string from the fixture's settings.
  EXPECT_EQ(status, (std::vector<std::string>{"Initialize for Modem", "ATE0V1S0=0S12=25", "Ring up",
                                              "ATDT0123"}));
  EXPECT_EQ(host_.confirmations, 1);
  EXPECT_EQ(host_.minimised, 1);
  EXPECT_EQ(utf8(host_.titles.back()), "ﾓﾃﾞﾑ接続 Plant");
  EXPECT_FALSE(form.command_enabled(kCmdConnect));
  EXPECT_TRUE(form.command_enabled(kCmdDisconnect));
  EXPECT_FALSE(form.control_enabled(kPortList));

  // The word is set in the simulator before the reader opens, so the read over the call must
  // return 0x1234.
  sim_.model().set_word(kStation, plcsim::Area::DT, 100, 0x1234);
  plclink::OpenRecord reader{};
  ASSERT_EQ(open_reader(reader), 0);
  std::int16_t value = 0;
  ASSERT_EQ(QorWrdRead(&reader, kStation, plclink::kDeviceDT, 100, kNoBank, 1, &value), 0);
  EXPECT_EQ(value, 0x1234);
  EXPECT_EQ(QorClose(&reader), 0);

  form.disconnect();
  expect_hung_up();
  EXPECT_EQ(host_.hang_up_dialogs, 1);
  EXPECT_TRUE(prompts_.seen().empty()) << prompts_.last_text();
  const std::vector<std::string> after = modem_heard();
  // After the escape, the hang-up command and then the port's ATEND from the settings must follow,
  // hence at least three entries from "+++" on.
  const auto escape = std::find(after.begin(), after.end(), "+++");
  ASSERT_NE(escape, after.end());
  ASSERT_GE(after.end() - escape, 3);
  EXPECT_EQ(escape[1], "ATH0\r");
  EXPECT_EQ(escape[2], "ATS0=0\r") << "the port's hang-up command";
  EXPECT_EQ(utf8(host_.titles.back()), "ﾓﾃﾞﾑ接続");
}

TEST_F(ModemManagerEndToEnd, AnEmptyNumberOpensNoPort) {
  write_book({{"Nowhere", "", ""}});
  ManagerForm& form = open_form();
  form.dial_row(0);
  EXPECT_EQ(prompts_.last_text(), "電話回線の接続先が設定されていません｡\n電話番号を登録して下さい｡");
  EXPECT_FALSE(form.connected());
  EXPECT_TRUE(sim_.frame_log().entries().empty()) << "nothing reached the line";
}

TEST_F(ModemManagerEndToEnd, TheMonitorHangsUpALineTheFarEndDropped) {
  write_book({{"Plant", "0123", ""}});
  ManagerForm& form = open_form();
  form.dial_row(0);
  ASSERT_TRUE(form.connected()) << prompts_.last_text();
  // A monitor tick while the carrier is up must not hang up.
  timers_.tick(form, kLineMonitorTimer);
  EXPECT_TRUE(form.connected()) << "a tick on a line that is up changes nothing";

  ASSERT_TRUE(sim_.modem().lose_carrier());
  // Waiting for NO CARRIER first matters: a tick before the modem reports the drop would still see
  // the line up.
  ASSERT_TRUE(testsupport::eventually([&] { return modem_said("NO CARRIER"); }));
  timers_.tick(form, kLineMonitorTimer);
  EXPECT_EQ(host_.hang_up_dialogs, 1);
  expect_hung_up();
  EXPECT_TRUE(prompts_.seen().empty()) << "a call that ended by itself is no error: "
                                       << prompts_.last_text();
  // The monitor timer keeps running after a hang-up it caused itself.
  EXPECT_TRUE(timers_.running(form, kLineMonitorTimer));
}

// A task in another process watches the line (as the main program's modem
// calls do) and lets it go when asked, or is forced to.
class Watcher {
 public:
  // Child and parent talk over two pipes: 'w' watching, 'g' please let go, 'l' let go, 'q' finish;
  // exit codes 10 to 18 name the step that failed.
  explicit Watcher(bool agrees) {
    process_ = std::make_unique<testsupport::Child>([this, agrees]() -> int {
      // Each side closes the pipe ends it does not use.
      to_parent_.close_read();
      to_child_.close_write();
      auto token = platform::LivenessToken::create();
      if (!token) return 10;
      plclink::OpenRecord record{};
      record.tool_code = 10;
      if (QorFileOpen(&record, "E2E") != 0) return 11;
      record.port_kind = plclink::kPortModemNoDial;
      if (QorStart(token.value()->id(), &record) != 0) return 12;
      // Marks the child's task as one that watches the modem, which is what makes the form's
      // hang-up wait.
      if (QorSetTaskModemFlagChk(&record) != 0) return 13;
      to_parent_.send('w');  // watching
      if (agrees) {
        if (to_child_.receive(60000) != 'g') return 14;
        // Once asked, the watcher expects the modem-off check to report 1 before clearing its
        // flag.
        if (QorTaskChkModemOff(&record) != 1) return 15;
        if (QorSetTaskModemFlagOff(&record) != 0) return 16;
        to_parent_.send('l');  // let go
      }
      if (to_child_.receive(60000) != 'q') return 17;
      const int forced = QorChkTaskModemFlagForce(&record);
      QorClose(&record);
      // A watcher that never let go passes only if the force check reported 1.
      return agrees ? 0 : (forced == 1 ? 0 : 18);
    });
    to_parent_.close_write();
    to_child_.close_read();
  }
  bool watching() { return to_parent_.receive(60000) == 'w'; }
  void ask_to_let_go() { to_child_.send('g'); }
  bool let_go() { return to_parent_.receive(60000) == 'l'; }
  int finish() {
    to_child_.send('q');
    // A child that does not end within 60 s gives -1.
    return process_->wait(60000).value_or(-1);
  }

 private:
  testsupport::Pipe to_parent_;
  testsupport::Pipe to_child_;
  std::unique_ptr<testsupport::Child> process_;
};

TEST_F(ModemManagerEndToEnd, AWatchingTaskHoldsTheHangUpUntilItLetsGo) {
  write_book({{"Plant", "0123", ""}});
  ManagerForm& form = open_form();
  form.dial_row(0);
  ASSERT_TRUE(form.connected()) << prompts_.last_text();
  Watcher watcher(true);
  ASSERT_TRUE(watcher.watching());

  // Runs while the form's hang-up dialog is up: three polls with the watcher still holding leave
  // no end code and the call up.
  host_.on_hang_up = [&](HangUpDialog& dialog) {
    EXPECT_EQ(utf8(dialog.message()), "他のｱﾌﾟﾘｹｰｼｮﾝのﾓﾃﾞﾑ切断待ちです。\nしばらくお待ち下さい．．．．");
    for (int i = 0; i < 3; ++i) timers_.tick(dialog, kHangUpPollTimer);
    EXPECT_FALSE(dialog.end_code()) << "the watcher has not let go";
    EXPECT_TRUE(sim_.modem().call_up());
    watcher.ask_to_let_go();
    ASSERT_TRUE(watcher.let_go());
    timers_.tick(dialog, kHangUpPollTimer);
    // One poll after the watcher let go ends the dialog with code 0.
    EXPECT_EQ(dialog.end_code(), 0);
  };
  form.disconnect();
  expect_hung_up();
  EXPECT_EQ(watcher.finish(), 0);
}

TEST_F(ModemManagerEndToEnd, AWatcherThatNeverLetsGoIsForcedAfter300Seconds) {
  write_book({{"Plant", "0123", ""}});
  ManagerForm& form = open_form();
  form.dial_row(0);
  ASSERT_TRUE(form.connected()) << prompts_.last_text();
  Watcher watcher(false);
  ASSERT_TRUE(watcher.watching());

  host_.on_hang_up = [&](HangUpDialog& dialog) {
    // One second short of `kForceAfterMs` the force button is not offered; one more second reaches
    // it.
    timers_.advance(kForceAfterMs - 1000);
    EXPECT_FALSE(dialog.force_shown());
    EXPECT_FALSE(dialog.end_code());
    timers_.advance(1000);
    ASSERT_TRUE(dialog.force_shown()) << "after 300 s";
    // Answering No to the force question leaves the button shown and the dialog waiting.
    prompts_.answer_next(modem::Answer::no);
    dialog.press_force();
    EXPECT_TRUE(dialog.force_shown()) << "No keeps waiting";
    prompts_.answer_next(modem::Answer::yes);
    dialog.press_force();
    EXPECT_FALSE(dialog.force_shown());
    EXPECT_EQ(utf8(prompts_.seen().back().text), "強制終了します。\nよろしいですか？");
    timers_.tick(dialog, kHangUpPollTimer);
    EXPECT_EQ(dialog.end_code(), 0);
  };
  form.disconnect();
  expect_hung_up();
  // Here the child's force check returned 1, so it exits with 0.
  EXPECT_EQ(watcher.finish(), 0) << "the watcher saw the drop forced";
}

}  // namespace
