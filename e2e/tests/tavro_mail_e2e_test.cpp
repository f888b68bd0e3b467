// The e-mail side of tavro end to end, on a work folder with the mail demo:
// the start and stop commands start and close the real mail manager, event
// V20 announces its mail on channel 4, sheetctl's watch names the cell data
// and the mail is queued (and, with a loopback SMTP server, delivered), and
// a command mail dropped into the receive folder switches its events.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mailfiles/send_mail_file.h"
#include "platform/endpoint.h"
#include "platform/sync.h"
#include "tavro_fixture.h"
#include "testsupport/environment.h"
#include "testsupport/mail_servers.h"
#include "testsupport/ports.h"
#include "testsupport/wait.h"

namespace e2e_test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kMailMs = 60000;
constexpr const char* kManager = "MAILSENDER.EXE";

bool manager_running() { return platform::find_endpoint(kManager) != 0; }
bool manager_gone() {
  auto mutex = platform::NamedMutex::open_or_create(kManager);
  return mutex && mutex->created_new() && !manager_running();
}

class TavroMailTest : public TavroSheetTest {
 protected:
  // A port on which nothing listens unless a test starts its SMTP server.
  virtual bool with_smtp_server() { return false; }

  void prepare_work() override {
    if (with_smtp_server()) {
      smtp_ = testsupport::SmtpServer::start(testsupport::make_temp_dir("smtp"));
      ASSERT_TRUE(smtp_);
      layout_.smtp_port = smtp_->port();
    } else {
      layout_.smtp_port = testsupport::free_port();
    }
    layout_.mail = true;
    ASSERT_EQ(mkwork::write_work_folder(layout_), "");
  }
  void TearDown() override {
    if (sheet_ && tavro_ != nullptr && tavro_->alive()) command(sheetlink::kCommandStop);
    testsupport::eventually(manager_gone, kMailMs);
    TavroSheetTest::TearDown();
  }

  fs::path work(const std::string& name) const { return layout_.work_folder / name; }
  fs::path cells() const { return work("MailCellData") / "mail1.txt"; }
  // Starts operating and a watch that answers mail status with the cell data.
  void operate() {
    const sheetlink::Outcome started = command(sheetlink::kCommandStart, "", mkwork::kDemoSheet);
    ASSERT_TRUE(started.answered()) << started.message;
    ASSERT_EQ(started.code, 0);
    ASSERT_TRUE(testsupport::eventually(manager_running, kMailMs)) << "the mail manager runs";
    start_program("sheetctl", {"watch", "--mail-book", "/books/demo.ods", "--mail-data", cells().string()},
                  watch_output_);
    ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("watching"); }, kTavroStartMs));
  }
  void trigger_mail() {
    testsupport::write_file(cells(), "12\t34\r\n");
    ASSERT_TRUE(sheet_->set_event(mkwork::kDemoMailTrigger, true));
    ASSERT_TRUE(testsupport::eventually([&] { return watch_shows("mail status: 1"); }, kMailMs)) << watched();
    EXPECT_TRUE(watch_shows("definition 0 cell data 1")) << watched();
    ASSERT_TRUE(testsupport::eventually([&] { return sheet_->event(mkwork::kDemoMailInform) == true; }, kMailMs))
        << "the informing event\n" << message_log();
    EXPECT_FALSE(fs::exists(cells())) << "the cell data is taken";
  }

  std::unique_ptr<testsupport::SmtpServer> smtp_;
};

TEST_F(TavroMailTest, AQueuedMailAndACommandMailAndTheManagerClosedAtTheStop) {
  operate();
  trigger_mail();
  // Nothing listens on the SMTP port, so the mail waits in the queue.
  std::vector<fs::path> queued;
  for (const auto& entry : fs::directory_iterator(work(mkwork::kMailQueueFolder))) {
    if (entry.path().extension() == ".msd") queued.push_back(entry.path());
  }
  ASSERT_EQ(queued.size(), 1u);
  const auto mail = mailfiles::decode_send_mail_file(testsupport::read_file(queued[0]));
  ASSERT_TRUE(mail.ok());
  EXPECT_EQ(mail->to, mkwork::kDemoMailTo);
  EXPECT_EQ(mail->subject, mkwork::kDemoMailSubject);
  EXPECT_NE(mail->body.find("\r\n12,34\r\n"), std::string::npos) << mail->body;

  // A command mail as the mail manager leaves it.
  const fs::path receive = work(mkwork::kMailQueueFolder) / "Receive";
  fs::create_directories(receive);
  fs::permissions(receive, fs::perms::owner_all, fs::perm_options::replace);
  testsupport::write_file(receive / "20261213010203001.$$$",
                          "From: plant@localhost\r\nSubject: switch\r\n\r\nV12-1\r\n");
  fs::rename(receive / "20261213010203001.$$$", receive / "20261213010203001.mrv");
  ASSERT_TRUE(testsupport::eventually([&] { return sheet_->event(18) == true; }, kMailMs)) << message_log();
  EXPECT_TRUE(testsupport::eventually(
      [&] { return fs::exists(work(mkwork::kMailLogFolder) / "Receive" / "20261213010203001.mrv"); }, kMailMs));
  EXPECT_NE(message_log().find("20261213010203001.mrv:V12-1"), std::string::npos) << message_log();

  const sheetlink::Outcome stopped = command(sheetlink::kCommandStop);
  ASSERT_TRUE(stopped.answered()) << stopped.message;
  // The stop is answered at once; the mail manager ends after it.
  EXPECT_TRUE(testsupport::eventually(manager_gone, kMailMs)) << "the stop closes the mail manager";
  const sheetlink::Outcome again = command(sheetlink::kCommandStart, "", mkwork::kDemoSheet);
  ASSERT_TRUE(again.answered()) << again.message;
  EXPECT_TRUE(testsupport::eventually(manager_running, kMailMs)) << "started again";
}

class TavroMailDeliveryTest : public TavroMailTest {
 protected:
  bool with_smtp_server() override { return true; }
};

TEST_F(TavroMailDeliveryTest, TheMailManagerDeliversTheTriggeredMail) {
  operate();
  trigger_mail();
  ASSERT_TRUE(smtp_->wait_for_messages(1, kMailMs));
  const auto messages = smtp_->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].header("Subject"), std::optional<std::string>(mkwork::kDemoMailSubject));
  EXPECT_NE(messages[0].body().find("12,34"), std::string::npos) << messages[0].body();
}

}  // namespace
}  // namespace e2e_test
