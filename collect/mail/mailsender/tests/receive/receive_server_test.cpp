// The receive pass against the real POP3 server (dovecot): plain, STLS and
// POP3S; conversations cut within RETR and after DELE; the mail manager
// killed between its ledger and DELE; and the whole program as the main
// program starts it, receiving and sending in one run.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/mail_manager.h"
#include "core/mail_runs.h"
#include "mailfiles/address_files.h"
#include "platform/sync.h"
#include "pop3_relay.h"
#include "receive/receive_pass.h"
#include "support/mail_world.h"
#include "support/program_runner.h"
#include "testsupport/environment.h"
#include "testsupport/mail_servers.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;
using mailsender_test::kLongWait;
using mailsender_test::MailWorld;
using mailsender_test::PassRig;
using mailsender_test::Pop3Relay;
using mailsender_test::RelayBreak;
using testsupport::Pop3Server;
using testsupport::TestCa;

std::vector<std::string> mrv_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const std::string& name : MailWorld::files_in(folder)) {
    if (name.ends_with(".mrv")) names.push_back(name);
  }
  return names;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A command mail whose body holds the lines "." and ".." before its
// command line, and a mail of a sender nobody permitted.
const std::string kCommandMail =
    "From: Boss <boss@ok.example>\nTo: line1@plant.example\nSubject: switch\n\nfirst\n.\n..\nv1f - 1\n";
const std::string kStrangerMail = "From: stranger@else.example\nSubject: switch\n\nV1-1\n";

// A world whose settings point the receive pass at `port`.
void use_pop3(MailWorld& world, const Pop3Server& server, int port) {
  world.settings.pop3 = "127.0.0.1";
  world.settings.pop_port = port;
  world.settings.account = server.account().user;
  world.settings.password = server.account().password;
  world.settings.new_message = true;
  world.settings.ca_file = TestCa::shared().ca_file().string();
  world.save();
  ASSERT_EQ(mailfiles::WritePermitAddrFile(world.work, {true, {"boss@ok.example"}}), mailfiles::kAddressFileOk);
}

TEST(ReceiveServer, TakesTheCommandMailOverEachKindOfConnection) {
  enum class Kind { plain, stls, pop3s };
  for (const Kind kind : {Kind::plain, Kind::stls, Kind::pop3s}) {
    SCOPED_TRACE(static_cast<int>(kind));
    MailWorld world;
    auto server = Pop3Server::start(world.top / "pop3", TestCa::shared(), {}, kind != Kind::plain);
    ASSERT_TRUE(server);
    server->deliver(kCommandMail);
    server->deliver(kStrangerMail);
    use_pop3(world, *server, kind == Kind::pop3s ? server->tls_port() : server->port());
    PassRig rig(world, true);
    rig.context.socket.pop3s_port = kind == Kind::pop3s ? server->tls_port() : 995;
    mailsender::MailRuns runs(rig.context);
    EXPECT_FALSE(runs.ReceiveMail() && world.error_log().find("RECEIVE-REFUSED") == std::string::npos)
        << world.error_log();

    const auto made = mrv_names(world.queue / "Receive");
    ASSERT_EQ(made.size(), 1u) << world.error_log();
    const std::string mrv = testsupport::read_file(world.queue / "Receive" / made[0]);
    EXPECT_NE(mrv.find("\r\n\r\nfirst\r\n.\r\n..\r\nv1f - 1\r\n"), std::string::npos) << mrv;
    EXPECT_NE(mrv.find("Subject: switch\r\n"), std::string::npos);
    // The command mail went at QUIT; the refused one stays, logged once.
    const auto left = server->messages();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find("stranger@else.example"), std::string::npos);
    EXPECT_EQ(count_of(world.error_log(), "RECEIVE-REFUSED"), 1) << world.error_log();
    EXPECT_EQ(count_of(world.error_log(), "not a permitted sender; sender stranger@else.example"), 1);
    EXPECT_EQ(world.error_log().find(server->account().password), std::string::npos);
    // One login for the whole pass, over TLS where the server offers it.
    EXPECT_TRUE(server->wait_for_logins(1, 0)) << server->log();
    EXPECT_EQ(server->accepted_logins(), 1);
    const bool tls = server->log().find("TLS") != std::string::npos;
    EXPECT_EQ(tls, kind != Kind::plain) << server->log();

    // The next pass neither fetches the refused mail again nor logs it.
    EXPECT_FALSE(runs.ReceiveMail());
    EXPECT_EQ(mrv_names(world.queue / "Receive").size(), 1u);
    EXPECT_EQ(count_of(world.error_log(), "RECEIVE-REFUSED"), 1);
  }
}

TEST(ReceiveServer, ACutConnectionNeverMakesASecondFile) {
  for (const RelayBreak how : {RelayBreak::in_retr, RelayBreak::after_dele}) {
    SCOPED_TRACE(how == RelayBreak::in_retr ? "cut within RETR" : "cut after the DELE reply");
    MailWorld world;
    auto server = Pop3Server::start(world.top / "pop3", TestCa::shared(), {}, false);
    ASSERT_TRUE(server);
    server->deliver(kCommandMail + std::string(20000, 'x') + "\n");
    Pop3Relay relay(server->port(), how);
    use_pop3(world, *server, relay.port());
    PassRig rig(world, true);
    mailsender::MailRuns runs(rig.context);
    // A cut message is a failure; a cut after the DELE reply is not seen
    // (only the QUIT that follows is lost).
    EXPECT_EQ(runs.ReceiveMail(), how == RelayBreak::in_retr) << world.error_log();
    EXPECT_TRUE(relay.broke());
    EXPECT_EQ(server->messages().size(), 1u);  // no QUIT reached the server
    EXPECT_EQ(mrv_names(world.queue / "Receive").size(), how == RelayBreak::in_retr ? 0u : 1u);
    for (const std::string& name : MailWorld::files_in(world.queue / "Receive")) {
      EXPECT_TRUE(name.ends_with(".mrv") || name == "Received.keys") << name;
    }

    // The relay passes the next conversation through.
    ASSERT_TRUE(testsupport::eventually([&] { return !runs.ReceiveMail(); }, kLongWait)) << world.error_log();
    EXPECT_EQ(mrv_names(world.queue / "Receive").size(), 1u) << world.error_log();
    EXPECT_TRUE(server->messages().empty());
  }
}

TEST(ReceiveServer, KilledBetweenItsLedgerAndDeleTheMailIsNotAppliedAgain) {
  MailWorld world;
  auto server = Pop3Server::start(world.top / "pop3", TestCa::shared(), {}, false);
  ASSERT_TRUE(server);
  server->deliver(kCommandMail);
  Pop3Relay relay(server->port(), RelayBreak::hold_dele);
  use_pop3(world, *server, relay.port());
  {
    mailsender_test::Running first = mailsender_test::start_mailsender({"TAVRO", "/opt/tavro/"}, world.top / "1.out");
    ASSERT_TRUE(testsupport::eventually([&] { return relay.broke(); }, kLongWait)) << world.error_log();
    first.kill();
    first.wait(kLongWait);
  }
  EXPECT_EQ(mrv_names(world.queue / "Receive").size(), 1u);
  EXPECT_EQ(server->messages().size(), 1u);
  ASSERT_TRUE(testsupport::eventually(
      [] {
        auto mutex = platform::NamedMutex::open_or_create(mailsender::kInstanceName);
        return mutex && mutex->created_new();
      },
      kLongWait));
  mailsender_test::Running again = mailsender_test::start_mailsender({"TAVRO", "/opt/tavro/"}, world.top / "2.out");
  ASSERT_TRUE(testsupport::eventually([&] { return server->messages().empty(); }, kLongWait)) << world.error_log();
  again.terminate();
  EXPECT_EQ(again.wait(kLongWait), 0);
  EXPECT_EQ(mrv_names(world.queue / "Receive").size(), 1u);
}

TEST(ReceiveServer, TheMainProgramsMailManagerReceivesAndSendsInOneRun) {
  MailWorld world;
  auto pop3 = Pop3Server::start(world.top / "pop3", TestCa::shared());
  ASSERT_TRUE(pop3);
  auto smtp = testsupport::SmtpServer::start(world.top / "smtp");
  ASSERT_TRUE(smtp);
  pop3->deliver(kCommandMail);
  world.settings.comm_time = 60;  // one run within the test: the one 100 ms after the start
  world.use(*smtp);
  use_pop3(world, *pop3, pop3->port());
  world.settings.connect = 1;  // no send timer: the queued mail goes with the receive run
  world.save();
  world.queue_mail(MailWorld::simple_mail("queued"));
  mailsender_test::Running mailsender =
      mailsender_test::start_mailsender({"TAVRO", world.work.string()}, world.top / "out");
  ASSERT_TRUE(smtp->wait_for_messages(1, kLongWait)) << world.error_log();
  EXPECT_EQ(smtp->messages()[0].header("Subject"), "queued");
  const auto made = mrv_names(world.queue / "Receive");
  ASSERT_EQ(made.size(), 1u) << world.error_log();
  EXPECT_TRUE(testsupport::eventually([&] { return pop3->messages().empty(); }, kLongWait));
  mailsender.terminate();
  EXPECT_EQ(mailsender.wait(kLongWait), 0);
  EXPECT_TRUE(pop3->wait_for_logins(1, 0)) << pop3->log();
  EXPECT_EQ(pop3->accepted_logins(), 1);
}

TEST(ReceiveServer, AnEmptyMailboxStillRunsTheSendPass) {
  MailWorld world;
  auto pop3 = Pop3Server::start(world.top / "pop3", TestCa::shared());
  ASSERT_TRUE(pop3);
  auto smtp = testsupport::SmtpServer::start(world.top / "smtp");
  ASSERT_TRUE(smtp);
  world.use(*smtp);
  use_pop3(world, *pop3, pop3->port());
  world.queue_mail(MailWorld::simple_mail("queued"));
  PassRig rig(world, true);
  mailsender::MailRuns runs(rig.context);
  EXPECT_FALSE(runs.ReceiveMail()) << world.error_log();
  EXPECT_EQ(smtp->messages().size(), 1u);
  EXPECT_TRUE(mrv_names(world.queue / "Receive").empty());
  EXPECT_TRUE(pop3->wait_for_logins(1, 0)) << pop3->log();
  EXPECT_EQ(pop3->accepted_logins(), 1);
}

}  // namespace
