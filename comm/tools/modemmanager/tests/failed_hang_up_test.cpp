// A hang-up that fails while the manager still holds the call: the failure
// is reported and the line stays up, with its task open and Disconnect
// enabled, so that the user can try again. Against the stand-in manager,
// whose answers to the hang-up requests the test scripts.
#include <gtest/gtest.h>

#include <filesystem>

#include "book/book_file.h"
#include "book/properties_text.h"
#include "form/manager_form.h"
#include "manual_timers.h"
#include "modem_fixture.h"
#include "platform/endpoint.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "scripted_host.h"
#include "scripted_prompts.h"
#include "testsupport/environment.h"
#include "testsupport/manager_process.h"
#include "testsupport/manager_script.h"

namespace {

using namespace modemmanager;

constexpr int kCom1Manager = plclink::kManagerComBase + 1;

class FailedHangUpTest : public modem_test::ModemFixture {
 protected:
  void SetUp() override {
    ModemFixture::SetUp();
    const std::filesystem::path dir = testsupport::make_temp_dir("manager");
    log_ = dir / "requests.log";
    testsupport::write_file(dir / "script.txt",
                            "31\t\t\t" + std::to_string(plclink::kErrModemCommandMode) + "\n31\t\t\t0\n");
    manager_ = testsupport::ManagerProcess::start(
        "test_manager", kCom1Manager,
        {{testsupport::kManagerScriptVariable, (dir / "script.txt").string()},
         {testsupport::kManagerLogVariable, log_.string()},
         {testsupport::kManagerTickVariable, "50"}});
    ASSERT_NE(manager_, nullptr);
    auto token = platform::LivenessToken::create();
    ASSERT_TRUE(token);
    window_ = std::move(token.value());
    app_.owner = true;
    app_.window = window_->id();
    ASSERT_EQ(modem::save_book(book_file(), modem::manager_header(0),
                               std::vector{modem::entry_of({"Plant", "0123", ""})}),
              modem::BookStatus::ok);
  }

  int hang_up_requests() {
    const std::string log =
        "\n" + (std::filesystem::exists(log_) ? testsupport::read_file(log_) : std::string());
    int count = 0;
    for (std::size_t at = log.find("\n31\t"); at != std::string::npos; at = log.find("\n31\t", at + 1)) {
      ++count;
    }
    return count;
  }

  std::filesystem::path log_;
  std::unique_ptr<testsupport::ManagerProcess> manager_;
  std::unique_ptr<platform::LivenessToken> window_;
  AppState app_;
  modem_test::ScriptedPrompts prompts_;
  modem_test::ManualTimers timers_;
  modemmanager_test::ScriptedHost host_{timers_};
};

TEST_F(FailedHangUpTest, TheLineStaysUpUntilAHangUpSucceeds) {
  ManagerForm form(app_, prompts_, timers_, host_);
  ASSERT_TRUE(form.open());
  form.dial_row(0);
  ASSERT_TRUE(form.connected()) << prompts_.last_text();
  const int task = form.line_record().task_number;
  ASSERT_GT(task, 0);
  // The manager holds the call for the form's task.
  QorSetModemflg(kCom1Manager, task);

  form.disconnect();
  EXPECT_EQ(hang_up_requests(), 1);
  EXPECT_TRUE(form.connected()) << "the call is still up";
  EXPECT_EQ(form.line_record().task_number, task) << "the task stays open";
  EXPECT_TRUE(form.command_enabled(kCmdDisconnect));
  EXPECT_FALSE(form.command_enabled(kCmdConnect));
  ASSERT_EQ(prompts_.seen().size(), 1u) << "the failure is told";
  EXPECT_EQ(prompts_.seen().back().icon, modem::Icon::stop);
  EXPECT_EQ(form.status_lines().back(), "ERROR");
  timers_.tick(form, kLineMonitorTimer);
  EXPECT_TRUE(form.connected()) << "the monitor sees the call up";

  form.disconnect();
  // The stand-in keeps showing the call after a hang-up (the real manager
  // drops it), so closing the task asks for one more.
  EXPECT_GE(hang_up_requests(), 2);
  EXPECT_FALSE(form.connected());
  EXPECT_EQ(form.line_record().task_number, 0);
  EXPECT_EQ(prompts_.seen().size(), 1u);
}

}  // namespace
