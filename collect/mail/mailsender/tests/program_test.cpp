// The mail manager as a program: one instance, the close message and
// SIGTERM, its start by the mail queue library and by the main program,
// a kill in the middle of a pass, and the starts that cannot work.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>

#include "core/mail_manager.h"
#include "maillink/maillink.h"
#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "support/mail_world.h"
#include "support/program_runner.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/mail_servers.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;
using mailsender_test::MailWorld;
using testsupport::SmtpServer;

using mailsender_test::kLongWait;
using mailsender_test::Running;
using mailsender_test::start_mailsender;

bool mutex_free() {
  auto mutex = platform::NamedMutex::open_or_create(mailsender::kInstanceName);
  return mutex && mutex->created_new();
}

bool endpoint_up() { return platform::find_endpoint(mailsender::kInstanceName) != 0; }

std::set<std::string> subjects(const SmtpServer& server, int* twice = nullptr) {
  std::set<std::string> seen;
  for (const auto& mail : server.messages()) {
    const std::string subject = mail.header("Subject").value_or("");
    if (!seen.insert(subject).second && twice != nullptr) ++*twice;
  }
  return seen;
}

TEST(Program, OneInstanceClosedByItsMessageOrSigterm) {
  MailWorld world;
  world.settings.smtp_port = testsupport::free_port();
  world.save();
  Running first = start_mailsender({}, world.top / "first.out");
  ASSERT_TRUE(testsupport::eventually(endpoint_up, kLongWait));

  Running second = start_mailsender({}, world.top / "second.out");
  EXPECT_EQ(second.wait(kLongWait), 0);
  EXPECT_EQ(testsupport::read_file(world.top / "second.out"), "");
  EXPECT_TRUE(first.alive());

  const auto closed = platform::send_message(platform::find_endpoint(mailsender::kInstanceName),
                                             platform::kMsgClose, 0, 0, 10000);
  EXPECT_TRUE(closed.ok());
  EXPECT_EQ(first.wait(kLongWait), 0);
  EXPECT_TRUE(testsupport::eventually(mutex_free, kLongWait));

  Running third = start_mailsender({"TAVRO", "/opt/tavro/"}, world.top / "third.out");
  ASSERT_TRUE(testsupport::eventually(endpoint_up, kLongWait));
  third.terminate();
  EXPECT_EQ(third.wait(kLongWait), 0);
}

TEST(Program, ACloseDuringAPassWaitsForItsEnd) {
  MailWorld world;
  auto server = world.use_holding_server();
  ASSERT_TRUE(server);
  world.queue_mail(MailWorld::simple_mail("in the pass"));
  Running mailsender = start_mailsender({}, world.top / "out");
  // The pass waits for the server's answer to the mail's data.
  ASSERT_TRUE(server->wait_for_hold(kLongWait));
  mailsender.terminate();
  ASSERT_TRUE(testsupport::eventually([&] { return !mailsender.signal_pending(SIGTERM); }, kLongWait));
  ASSERT_TRUE(server->release_hold());
  EXPECT_EQ(mailsender.wait(kLongWait), 0);
  EXPECT_EQ(server->messages().size(), 1u);
  EXPECT_TRUE(MailWorld::files_in(world.queue).empty());
}

// A close while the server keeps the answer to a mail's data (which may
// take ten minutes) ends the program within its grace, without a second
// wait for the answer to a goodbye; the mail waits for the next start.
TEST(Program, ACloseDuringAStallEndsSoonAndTheMailWaits) {
  MailWorld world;
  auto server = world.use_holding_server();
  ASSERT_TRUE(server);
  world.queue_mail(MailWorld::simple_mail("stalled"));
  Running mailsender = start_mailsender({}, world.top / "out");
  ASSERT_TRUE(server->wait_for_hold(kLongWait));
  mailsender.terminate();
  EXPECT_EQ(mailsender.wait(kLongWait), 0) << "the close waited for the server";
  EXPECT_EQ(MailWorld::files_in(world.queue).size(), 1u);
  EXPECT_NE(world.error_log().find("CLOSED [Send20260102030405001.msd]"), std::string::npos) << world.error_log();
  ASSERT_TRUE(server->release_hold());
}

TEST(Program, KilledMidPassLosesNoMail) {
  MailWorld world;
  auto server = SmtpServer::start(world.top / "smtp");
  ASSERT_TRUE(server);
  server->script({"hold 3"});
  world.use(*server);
  const int count = 12;
  for (int i = 0; i < count; ++i) world.queue_mail(MailWorld::simple_mail("mail " + std::to_string(i)));
  Running first = start_mailsender({}, world.top / "first.out");
  // Killed while the fourth mail waits for the server's answer: the server
  // keeps that mail, and the mail manager, never told, sends it again.
  ASSERT_TRUE(server->wait_for_hold(kLongWait));
  first.kill();
  first.wait(kLongWait);
  ASSERT_TRUE(server->release_hold());
  server->script({});
  ASSERT_TRUE(testsupport::eventually(mutex_free, kLongWait));
  Running again = start_mailsender({}, world.top / "again.out");
  ASSERT_TRUE(testsupport::eventually([&] { return subjects(*server).size() == count; }, kLongWait));
  ASSERT_TRUE(testsupport::eventually([&] { return MailWorld::files_in(world.queue).empty(); }, kLongWait));
  again.terminate();
  EXPECT_EQ(again.wait(kLongWait), 0);
  int twice = 0;
  subjects(*server, &twice);
  EXPECT_LE(twice, 1);
  EXPECT_LE(server->messages().size(), static_cast<std::size_t>(count + 1));
}

TEST(Program, TheQueueLibraryStartsTheRealMailManager) {
  MailWorld world;
  auto server = SmtpServer::start(world.top / "smtp");
  ASSERT_TRUE(server);
  world.use(*server);
  // The install folder is the build's bin folder, where this test runs.
  EXPECT_EQ(QorMailSend_EX(0, "boss@example.com", "cc@example.com", "", "From the queue", "Body", ""), 0);
  ASSERT_TRUE(server->wait_for_messages(1, kLongWait));
  EXPECT_EQ(server->messages()[0].header("Subject"), "From the queue");
  ASSERT_TRUE(testsupport::eventually(endpoint_up, kLongWait));
  EXPECT_TRUE(platform::send_message(platform::find_endpoint(mailsender::kInstanceName), platform::kMsgClose, 0, 0,
                                     10000)
                  .ok());
  EXPECT_TRUE(testsupport::eventually([] { return !endpoint_up(); }, kLongWait));
  EXPECT_TRUE(testsupport::eventually(mutex_free, kLongWait));
}

TEST(Program, TheMainProgramsStartRunsTheRetryPass) {
  // Started by the main program, a retry run comes 100 ms after the start;
  // started by the user, never: a mail waiting in Retry/ tells them apart.
  for (const bool by_main : {false, true}) {
    MailWorld world;
    auto server = SmtpServer::start(world.top / "smtp");
    ASSERT_TRUE(server);
    world.settings.retry = true;
    world.use(*server);
    fs::create_directories(world.retry());
    world.queue_mail(MailWorld::simple_mail("waiting in Retry"), world.retry());
    world.queue_mail(MailWorld::simple_mail("queued"));
    Running mailsender =
        start_mailsender(by_main ? std::vector<std::string>{"tavro", "/opt/tavro/"} : std::vector<std::string>{},
                         world.top / "out");
    ASSERT_TRUE(testsupport::eventually([&] { return subjects(*server).count("queued") == 1; }, kLongWait))
        << by_main << mailsender.alive() << server->messages().size() << testsupport::read_file(world.top / "out")
        << world.error_log();
    if (by_main) {
      ASSERT_TRUE(testsupport::eventually([&] { return subjects(*server).count("waiting in Retry") == 1; }, kLongWait));
      EXPECT_EQ(server->messages()[0].header("Subject"), "waiting in Retry");
    } else {
      EXPECT_EQ(MailWorld::files_in(world.retry()).size(), 1u);
    }
    mailsender.terminate();
    EXPECT_EQ(mailsender.wait(kLongWait), 0);
  }
}

TEST(Program, StartsThatCannotWorkEndWithStatusOne) {
  {
    MailWorld world;
    world.settings.send_folder.clear();
    world.save();
    Running p = start_mailsender({}, world.top / "out");
    EXPECT_EQ(p.wait(kLongWait), 1);
    EXPECT_NE(testsupport::read_file(world.top / "out").find("SENDFOLDER is not set"), std::string::npos);
  }
  {
    MailWorld world;
    fs::remove(platform::common_appdata_dir() / "W_TAVRO.INI");
    Running p = start_mailsender({}, world.top / "out");
    EXPECT_EQ(p.wait(kLongWait), 1);
    EXPECT_NE(testsupport::read_file(world.top / "out").find("work folder is not set"), std::string::npos);
  }
  {
    // Without a resource file, in process: no other file is touched.
    MailWorld world;
    platform::EventLoop loop;
    mailsender_test::RecordingBoxes boxes;
    mailsender::ManagerOptions options;
    options.resource_folder = world.top / "no-resources";
    options.boxes = &boxes;
    options.watch_termination = false;
    int exit_code = -1;
    EXPECT_EQ(mailsender::MailManager::start(loop, options, exit_code), nullptr);
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(boxes.shown(), std::vector<std::string>{"Resource file cannot be read."});
  }
}

}  // namespace
