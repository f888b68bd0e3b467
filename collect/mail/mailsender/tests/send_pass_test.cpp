// The send pass against a real SMTP server (aiosmtpd): transports and
// certificates, what arrives, the server's failures, POP before SMTP,
// hostile send-mail files, records and the queue folder's rules.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/socket.h"
#include "send/queue_files.h"
#include "support/mail_world.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/mail_servers.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;
using mailsender_test::MailWorld;
using mailsender_test::PassRig;
using testsupport::SmtpServer;
using testsupport::SmtpTls;

int entries(const std::string& log) {
  int n = 0;
  for (std::size_t at = log.find("Date: "); at != std::string::npos; at = log.find("Date: ", at + 1)) ++n;
  return n;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen());
  return bytes;
}

TEST(SendPass, MailArrivesOverEachTransport) {
  const testsupport::TestCa& ca = testsupport::TestCa::shared();
  for (const SmtpTls tls : {SmtpTls::none, SmtpTls::starttls, SmtpTls::implicit}) {
    MailWorld world;
    auto server = SmtpServer::start(world.top / "smtp", tls, &ca);
    ASSERT_TRUE(server);
    world.settings.ca_file = ca.ca_file().string();
    world.use(*server);
    mailfiles::SendMail mail = MailWorld::simple_mail("Status");
    mail.to = "Boss <boss@example.com>; ops@example.com";
    mail.cc = "cc@example.com";
    mail.bcc = "hidden@example.com";
    const fs::path file = world.queue_mail(mail);
    PassRig rig(world);
    if (tls == SmtpTls::implicit) rig.context.socket.smtps_port = server->port();
    EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder)) << world.error_log();

    const auto received = server->messages();
    ASSERT_EQ(received.size(), 1u) << static_cast<int>(tls);
    const auto& got = received[0];
    EXPECT_EQ(got.helo, "plcsuite-test");  // this computer's name, not the server's
    EXPECT_EQ(got.mail_from, "line1@plant.example");
    EXPECT_EQ(got.rcpt_to, (std::vector<std::string>{"boss@example.com", "ops@example.com", "cc@example.com",
                                                      "hidden@example.com"}));
    EXPECT_EQ(got.header("From"), "Line 1 <line1@plant.example>");
    EXPECT_EQ(got.header("To"), "Boss <boss@example.com>, ops@example.com");
    EXPECT_EQ(got.header("Cc"), "cc@example.com");
    EXPECT_FALSE(got.header("Bcc").has_value());
    EXPECT_FALSE(contains(got.data, "hidden@"));
    EXPECT_TRUE(got.header("Date").has_value());
    EXPECT_TRUE(got.header("Message-ID").has_value());
    EXPECT_EQ(got.header("X-Mailer"), "TAVRO Mail Manager");
    EXPECT_EQ(got.body(), "Body of Status\r\n");

    EXPECT_TRUE(MailWorld::files_in(world.queue).empty());
    ASSERT_EQ(MailWorld::files_in(world.records()), std::vector<std::string>{file.filename().string()});
    const std::string record = testsupport::read_file(world.records() / file.filename());
    EXPECT_EQ(record.rfind("\r\nMAIL FROM:<line1@plant.example>\r\nRCPT TO:<boss@example.com>\r\n", 0), 0u)
        << record;
    EXPECT_TRUE(contains(record, "RCPT TO:<hidden@example.com>\r\nDATA\r\n"));
    EXPECT_TRUE(contains(record, "Subject: Status\r\n"));
    EXPECT_EQ(world.error_log(), "");
  }
}

TEST(SendPass, AnUntrustedCertificateFailsTheConnect) {
  MailWorld world;
  auto server = SmtpServer::start(world.top / "smtp", SmtpTls::starttls);
  ASSERT_TRUE(server);
  auto other = testsupport::TestCa::create(world.top / "other-ca");
  ASSERT_TRUE(other);
  world.settings.ca_file = other->ca_file().string();
  world.use(*server);
  world.queue_mail(MailWorld::simple_mail("never"));
  PassRig rig(world);
  EXPECT_TRUE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  const std::string log = world.error_log();
  EXPECT_TRUE(contains(log, "Connecting to the server failed. [SMTP_Access()] (SMTP)")) << log;
  EXPECT_TRUE(contains(log, "certificate")) << log;
  EXPECT_TRUE(contains(log, "The SMTP step CONNECT failed.")) << log;
  EXPECT_TRUE(server->messages().empty());
  EXPECT_EQ(MailWorld::files_in(world.queue).size(), 1u) << "a failed connect fails no mail";
}

TEST(SendPass, JapaneseTextReadsBack) {
  MailWorld world;
  auto server = SmtpServer::start(world.top / "smtp");
  ASSERT_TRUE(server);
  world.use(*server);
  mailfiles::SendMail mail = MailWorld::simple_mail("");
  // 警報 ① № ⅰ 涖 ≒ ｶﾞｽ: the code page's own characters go as their
  // standard twin (≒) or as 〓, which every ISO-2022-JP reader takes.
  const std::string text = "\x8c\x78\x95\xf1 \x87\x40 \x87\x82 \xfa\x40 \xfb\x40 \x87\x90 \xb6\xde\xbd";
  mail.subject = "Alarm " + text;
  mail.body = "Line one " + text + "\r\n.\r\nlast";
  world.queue_mail(mail);
  PassRig rig(world);
  EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder)) << world.error_log();
  ASSERT_EQ(server->messages().size(), 1u);
  const auto got = server->messages()[0];
  const std::string expected = "警報 〓 〓 〓 〓 ≒ ガス";
  EXPECT_EQ(mailsender_test::decoded_header(*got.header("Subject")), "Alarm " + expected);
  EXPECT_EQ(got.header("Content-Type"), "text/plain; charset=ISO-2022-JP");
  for (unsigned char c : got.data) EXPECT_LT(c, 0x80);
  EXPECT_EQ(mailsender_test::jis_to_utf8(got.body()), "Line one " + expected + "\r\n.\r\nlast\r\n");
  // A strict reader of ISO-2022-JP (Python's codec) takes it whole.
  testsupport::write_file(world.top / "body.jis", got.body());
  platform::StartOptions options;
  options.output_file = world.top / "body.utf8";
  auto python = platform::Process::start(
      "/usr/bin/python3",
      {"-c", "import sys; sys.stdout.buffer.write(open(sys.argv[1], 'rb').read().decode('iso2022_jp').encode())",
       (world.top / "body.jis").string()},
      options);
  ASSERT_TRUE(python.ok());
  ASSERT_EQ(python->wait(30000), 0) << testsupport::read_file(world.top / "body.utf8");
  EXPECT_EQ(testsupport::read_file(world.top / "body.utf8"), "Line one " + expected + "\r\n.\r\nlast\r\n");
}

TEST(SendPass, AttachmentsArriveByteForByte) {
  MailWorld world;
  auto server = SmtpServer::start(world.top / "smtp");
  ASSERT_TRUE(server);
  world.use(*server);
  const fs::path data = world.top / "data";
  const std::string binary = random_bytes(100003, 5);
  const std::string csv = "time,value\r\n2024/01/02,15\r\n";
  const std::string csv_name = "\x83\x66\x81\x5b\x83\x5e.csv";  // データ.csv
  testsupport::write_file(data / "dump.bin", binary);
  testsupport::write_file(data / csv_name, csv);
  mailfiles::SendMail mail = MailWorld::simple_mail("Files");
  mail.attachments = (data / "dump.bin").string() + ";" + (data / csv_name).string();
  world.queue_mail(mail);
  mail.subject = "Packed";
  mail.pack = 1;
  world.queue_mail(mail);

  PassRig rig(world, /*started_by_main=*/true);
  EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder)) << world.error_log();
  ASSERT_EQ(server->messages().size(), 2u);

  const auto plain = mailsender_test::mime_parts(server->messages()[0]);
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(mailsender_test::jis_to_utf8(plain[0].body), "Body of Files\r\n\r\n");
  EXPECT_TRUE(contains(plain[1].head, "filename=\"dump.bin\""));
  EXPECT_TRUE(mailsender_test::from_base64(plain[1].body) == binary);
  EXPECT_TRUE(contains(plain[2].head, "filename*=UTF-8''%E3%83%87%E3%83%BC%E3%82%BF.csv"));
  EXPECT_EQ(mailsender_test::from_base64(plain[2].body), csv);

  const auto packed = mailsender_test::mime_parts(server->messages()[1]);
  ASSERT_EQ(packed.size(), 2u);
  EXPECT_TRUE(contains(packed[1].head, "filename=\"TAVROEML.lzh\""));
  const fs::path out = world.top / "unpacked";
  testsupport::write_file(out / "TAVROEML.lzh", mailsender_test::from_base64(packed[1].body));
  platform::StartOptions options;
  options.working_dir = out;
  options.output_file = world.top / "lha.out";
  auto lha = platform::Process::start("/usr/bin/lha", {"x", "TAVROEML.lzh"}, options);
  ASSERT_TRUE(lha.ok()) << "lhasa is not installed (Debian package lhasa)";
  ASSERT_EQ(lha->wait(60000), 0);
  EXPECT_TRUE(testsupport::read_file(out / "dump.bin") == binary);
  EXPECT_EQ(testsupport::read_file(out / csv_name), csv);
  // The archive was made in a private folder that is gone with the mail.
  EXPECT_TRUE(MailWorld::files_in(testsupport::test_root() / "temp").empty());
  std::error_code ec;
  EXPECT_TRUE(fs::is_empty(testsupport::test_root() / "temp", ec) || ec);
}

// What a server does wrong, and what becomes of two queued mails (the first
// addressed to ok@example.com and bad@example.com), with RETRYFLAG 0 or 1.
// Only a refusal for good (5xx) fails a mail, which then goes to Retry/ or
// is deleted; a lost or silent connection and a 4xx leave both queued.
TEST(SendPass, ServerFailuresTable) {
  struct Case {
    const char* what;
    std::vector<std::string> script;
    enum Server { up, down, silent } server;
    bool retry;
    std::size_t queued, retried, records, received, log_entries;
    const char* logged;
  };
  const char* const k550 = "The server answered with an error. [SMTP_Recive()45] 550 5.1.1 no such user";
  const std::vector<Case> cases = {
      {"550 at RCPT", {"rcpt bad@example.com 550 5.1.1 no such user"}, Case::up, false, 0, 0, 1, 1, 1, k550},
      {"550 at RCPT", {"rcpt bad@example.com 550 5.1.1 no such user"}, Case::up, true, 0, 1, 1, 1, 1, k550},
      {"554 at the end of the data", {"data 554 5.6.0 message refused"}, Case::up, false, 0, 0, 0, 0, 2,
       "[SMTP_Recive()45] 554 5.6.0 message refused"},
      {"554 at the end of the data", {"data 554 5.6.0 message refused"}, Case::up, true, 0, 2, 0, 0, 2,
       "[SMTP_Recive()45] 554 5.6.0 message refused"},
      {"450 at RCPT", {"rcpt bad@example.com 450 4.2.1 mailbox busy"}, Case::up, false, 2, 0, 0, 0, 1,
       "[SMTP_Recive()45] 450 4.2.1 mailbox busy"},
      {"421 at DATA", {"data-command 421 4.3.2 shutting down"}, Case::up, false, 2, 0, 0, 0, 1,
       "421 4.3.2 shutting down"},
      {"421 at DATA", {"data-command 421 4.3.2 shutting down"}, Case::up, true, 2, 0, 0, 0, 1,
       "421 4.3.2 shutting down"},
      {"451 at the end of the data", {"data 451 4.3.0 try later"}, Case::up, false, 2, 0, 0, 0, 1,
       "[SMTP_Recive()45] 451 4.3.0 try later"},
      {"451 at the end of the data", {"data 451 4.3.0 try later"}, Case::up, true, 2, 0, 0, 0, 1,
       "[SMTP_Recive()45] 451 4.3.0 try later"},
      {"dropped in the data", {"data-command drop"}, Case::up, false, 2, 0, 0, 0, 1, "The SMTP step"},
      {"dropped at the end of the data", {"data drop"}, Case::up, false, 2, 0, 0, 0, 1, "The SMTP step"},
      {"silent after the data", {"hold 0"}, Case::up, false, 2, 0, 0, 0, 1,
       "the server was silent for 1 s after the end of the mail's data"},
      {"silent after the data", {"hold 0"}, Case::up, true, 2, 0, 0, 0, 1,
       "the server was silent for 1 s after the end of the mail's data"},
      {"server down", {}, Case::down, false, 2, 0, 0, 0, 1, "Connecting to the server failed. [SMTP_Access()] (SMTP)"},
      {"silent server", {}, Case::silent, true, 2, 0, 0, 0, 1, "Connecting to the server failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.retry ? ", RETRYFLAG 1" : ", RETRYFLAG 0"));
    MailWorld world;
    auto server = SmtpServer::start(world.top / "smtp");
    ASSERT_TRUE(server);
    server->script(c.script);
    world.settings.retry = c.retry;
    world.use(*server);
    platform::TcpListener silent;
    if (c.server == Case::down) server->stop();
    if (c.server == Case::silent) {
      auto listening = platform::TcpListener::listen("127.0.0.1", 0);
      ASSERT_TRUE(listening.ok());
      silent = std::move(listening.value());
      world.settings.smtp_port = silent.port();
      world.save();
    }
    world.queue_mail(MailWorld::simple_mail("first", "ok@example.com; bad@example.com"));
    world.queue_mail(MailWorld::simple_mail("second"));
    PassRig rig(world);
    // Short waits only where the server stays silent: elsewhere a loaded
    // machine may be slow to answer.
    if (c.server == Case::silent) rig.context.socket.waits = mailsender_test::short_waits();
    if (c.script == std::vector<std::string>{"hold 0"}) rig.context.socket.waits.end_of_data = std::chrono::seconds(1);
    EXPECT_TRUE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
    const std::string log = world.error_log();
    EXPECT_EQ(MailWorld::files_in(world.queue).size(), c.queued);
    EXPECT_EQ(MailWorld::files_in(world.retry()).size(), c.retried);
    std::size_t records = 0;
    for (const std::string& name : MailWorld::files_in(world.records())) records += name != "TmpRecord.tlg";
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(c.server == Case::up ? server->messages().size() : 0u, c.received);
    EXPECT_EQ(entries(log), static_cast<int>(c.log_entries)) << log;
    EXPECT_TRUE(contains(log, c.logged)) << log;
  }
}

// A server that checks a mail for long before it answers the end of its
// data: the answer is waited for longer than any other (ten minutes, as
// SMTP asks). Beside it runs a pass whose wait for that answer is the
// ordinary one: once that pass has given up, the first is still waiting,
// and it delivers the mail when the answer comes.
TEST(SendPass, TheAnswerToTheEndOfTheDataIsWaitedForLonger) {
  MailWorld world;
  auto server = world.use_holding_server();
  ASSERT_TRUE(server);
  world.queue_mail(MailWorld::simple_mail("checked slowly"));
  PassRig rig(world);
  rig.context.socket.waits.idle = std::chrono::seconds(4);
  rig.context.socket.waits.end_of_data = std::chrono::seconds(120);
  std::atomic<bool> ended{false};
  bool failed = true;
  std::thread pass([&] {
    failed = rig.pass.SendQueuedMail(mailsender::kQueueFolder);
    ended = true;
  });
  ASSERT_TRUE(server->wait_for_hold());

  MailWorld ordinary_world;
  auto ordinary_server = ordinary_world.use_holding_server();
  ASSERT_TRUE(ordinary_server);
  ordinary_world.queue_mail(MailWorld::simple_mail("given up"));
  PassRig ordinary(ordinary_world);
  ordinary.context.socket.waits.idle = rig.context.socket.waits.idle;
  ordinary.context.socket.waits.end_of_data = rig.context.socket.waits.idle;
  // Started once the first pass waits: it gives up no sooner than an
  // ordinary wait after that.
  EXPECT_TRUE(ordinary.pass.SendQueuedMail(mailsender::kQueueFolder)) << "the ordinary pass gave up";
  EXPECT_EQ(MailWorld::files_in(ordinary_world.queue).size(), 1u);
  EXPECT_FALSE(ended) << "the first pass gave up after an ordinary wait";

  ASSERT_TRUE(server->release_hold());
  pass.join();
  EXPECT_FALSE(failed) << world.error_log();
  EXPECT_EQ(server->messages().size(), 1u);
  EXPECT_TRUE(MailWorld::files_in(world.queue).empty());
  EXPECT_EQ(world.error_log(), "");
}

// An answer that does not come within the wait: the connection is never
// used again (a late answer would be read as the next mail's, and not even
// a goodbye goes over it, whose answer would queue behind the one held),
// the mails wait, and every attempt at a mail carries its one Message-ID,
// so that the receiver can drop the copy the server kept of the first.
TEST(SendPass, AConnectionWhoseAnswerTimedOutIsNotUsedAgain) {
  MailWorld world;
  auto server = world.use_holding_server();
  ASSERT_TRUE(server);
  world.queue_mail(MailWorld::simple_mail("one"));
  world.queue_mail(MailWorld::simple_mail("two"));
  PassRig rig(world);
  rig.context.socket.waits.end_of_data = std::chrono::seconds(1);
  // Any other answer is waited for as long as the server may hold one.
  rig.context.socket.waits.idle = std::chrono::minutes(10);
  std::atomic<bool> ended{false};
  bool failed = false;
  std::thread pass([&] {
    failed = rig.pass.SendQueuedMail(mailsender::kQueueFolder);
    ended = true;
  });
  // The pass ends while the server still holds mail one's answer.
  const bool ended_while_held = testsupport::eventually([&] { return ended.load(); }, 60000);
  // The late answer: the server keeps mail one.
  const bool released = server->release_hold();
  pass.join();
  EXPECT_TRUE(ended_while_held) << "the pass waited on the connection whose answer timed out";
  ASSERT_TRUE(released);
  EXPECT_TRUE(failed);
  EXPECT_EQ(MailWorld::files_in(world.queue).size(), 2u);
  ASSERT_TRUE(server->wait_for_messages(1));
  rig.clock.advance(std::chrono::seconds(61));
  rig.context.socket.waits = mailsender::Waits{};
  EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder)) << world.error_log();
  EXPECT_TRUE(MailWorld::files_in(world.queue).empty());
  const auto got = server->messages();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].header("Subject"), "one");
  EXPECT_EQ(got[1].header("Subject"), "one");
  EXPECT_EQ(got[2].header("Subject"), "two");
  ASSERT_TRUE(got[0].header("Message-ID").has_value());
  EXPECT_EQ(got[0].header("Message-ID"), got[1].header("Message-ID"));
  EXPECT_NE(got[1].header("Message-ID"), got[2].header("Message-ID"));
  EXPECT_EQ(entries(world.error_log()), 1);
}

// A queued mail is held in memory while it goes: a file above the limit is
// refused, said, and never read.
TEST(SendPass, ASendMailFileAboveTheLimitIsRefused) {
  MailWorld world;
  auto server = SmtpServer::start(world.top / "smtp");
  ASSERT_TRUE(server);
  world.use(*server);
  const fs::path big = world.queue_mail(MailWorld::simple_mail("big"));
  fs::resize_file(big, mailfiles::kSendMailFileMax + 1);  // sparse: nothing is written
  world.queue_mail(MailWorld::simple_mail("small"));
  PassRig rig(world);
  EXPECT_TRUE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  const std::string log = world.error_log();
  EXPECT_TRUE(contains(log, "FILE-ERROR [" + big.filename().string() + "]\r\n\tthe file is 33554433 bytes, more than "
                            "the 33554432 a send-mail file may hold"))
      << log;
  EXPECT_FALSE(fs::exists(big));
  ASSERT_EQ(server->messages().size(), 1u);
  EXPECT_EQ(server->messages()[0].header("Subject"), "small");
}

// A server that offers no STARTTLS gets the mail in clear: each connection
// is said, unless the server is on this computer.
TEST(SendPass, AConnectionWithoutTlsIsSaidEachTime) {
  for (const bool loopback_is_private : {true, false}) {
    MailWorld world;
    auto server = SmtpServer::start(world.top / "smtp");
    ASSERT_TRUE(server);
    world.use(*server);
    PassRig rig(world);
    rig.context.socket.loopback_is_private = loopback_is_private;
    for (int pass = 0; pass < 2; ++pass) {
      world.queue_mail(MailWorld::simple_mail("pass " + std::to_string(pass)));
      EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
    }
    EXPECT_EQ(server->messages().size(), 2u);
    const std::string log = world.error_log();
    EXPECT_EQ(entries(log), loopback_is_private ? 0 : 2) << log;
    if (!loopback_is_private) {
      EXPECT_TRUE(contains(log, "WARNING [SMTP]\r\n\tmails go to 127.0.0.1 without TLS: the server offers no STARTTLS"))
          << log;
    }
  }
  // With STARTTLS nothing is said.
  const testsupport::TestCa& ca = testsupport::TestCa::shared();
  MailWorld world;
  auto server = SmtpServer::start(world.top / "smtp", SmtpTls::starttls, &ca);
  ASSERT_TRUE(server);
  world.settings.ca_file = ca.ca_file().string();
  world.use(*server);
  world.queue_mail(MailWorld::simple_mail("over TLS"));
  PassRig rig(world);
  rig.context.socket.loopback_is_private = false;
  EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  EXPECT_EQ(world.error_log(), "");
}

// An attachment that cannot be read, or packed, fails its mail before
// anything of it goes out; the next mail goes all the same.
TEST(SendPass, AnAttachmentThatCannotBeReadFailsItsMail) {
  MailWorld world;
  auto server = SmtpServer::start(world.top / "smtp");
  ASSERT_TRUE(server);
  world.use(*server);
  mailfiles::SendMail missing = MailWorld::simple_mail("missing");
  missing.attachments = (world.top / "gone.csv").string();
  world.queue_mail(missing);
  missing.subject = "missing, packed";
  missing.pack = 1;
  world.queue_mail(missing);
  world.queue_mail(MailWorld::simple_mail("fine"));
  PassRig rig(world, /*started_by_main=*/true);
  EXPECT_TRUE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  ASSERT_EQ(server->messages().size(), 1u);
  EXPECT_EQ(server->messages()[0].header("Subject"), "fine");
  const std::string log = world.error_log();
  EXPECT_TRUE(contains(log, "[AttachTransEncoding()] (SMTP)")) << log;
  EXPECT_TRUE(contains(log, "[CreateSendMessage()] (SMTP)")) << log;
  EXPECT_TRUE(contains(log, "gone.csv")) << log;
  EXPECT_TRUE(MailWorld::files_in(world.queue).empty());
}

TEST(SendPass, LastingConnectionFailureIsLoggedOnceAndTriedOnceAMinute) {
  MailWorld world;
  auto server = SmtpServer::start(world.top / "smtp");
  ASSERT_TRUE(server);
  world.settings.connect = 1;  // the dial-up double shows each attempt
  world.settings.dialup = "Office";
  world.settings.smtp_port = testsupport::free_port();
  world.save();
  world.queue_mail(MailWorld::simple_mail("waits"));
  PassRig rig(world);
  EXPECT_TRUE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));  // within the minute: not tried
  rig.clock.advance(std::chrono::seconds(61));
  EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));  // tried, not logged again
  EXPECT_EQ(rig.dial_up.events().size(), 4u);                      // two dials, two hang-ups
  EXPECT_EQ(entries(world.error_log()), 1);

  rig.settings.smtp_port = server->port();
  rig.clock.advance(std::chrono::seconds(61));
  EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  EXPECT_EQ(server->messages().size(), 1u);
  // After a pass that got through, a new failure is logged again.
  world.queue_mail(MailWorld::simple_mail("again"));
  server->stop();
  EXPECT_TRUE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  EXPECT_EQ(entries(world.error_log()), 2);
  // A pass that reaches the server gets through even when its one mail
  // fails for a file of its own: the failure after it is logged again.
  auto other = SmtpServer::start(world.top / "smtp-other");
  ASSERT_TRUE(other);
  rig.settings.smtp_port = other->port();
  // Only the failing mail waits (one that went would get the pass through).
  for (const std::string& name : MailWorld::files_in(world.queue)) fs::remove(world.queue / name);
  mailfiles::SendMail missing = MailWorld::simple_mail("missing");
  missing.attachments = (world.top / "gone.csv").string();
  world.queue_mail(missing);
  rig.clock.advance(std::chrono::seconds(61));
  EXPECT_TRUE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  EXPECT_EQ(entries(world.error_log()), 3);  // the attachment
  EXPECT_TRUE(MailWorld::files_in(world.queue).empty());
  other->stop();
  world.queue_mail(MailWorld::simple_mail("after"));
  EXPECT_TRUE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  EXPECT_EQ(entries(world.error_log()), 4) << world.error_log();
}

// A mail the server refuses for good waits in Retry/ and goes again at
// most once a minute, each mail at its own pace, while other mails go at
// once; its refusal is said once, and again only when it changes. Each
// step is a second of the main program's plan: a send pass, then a retry
// pass.
TEST(SendPass, ARefusedMailGoesAgainOnceAMinuteAndItsRefusalIsSaidOnce) {
  const std::vector<std::string> no_such_user = {"rcpt bad@example.com 550 5.1.1 no such user"};
  const std::vector<std::string> denied = {"rcpt bad@example.com 550 5.7.1 relaying denied"};
  struct Step {
    const char* what;
    int seconds;  // after the step before
    const std::vector<std::string>* script;  // nullptr: as before
    const char* queued_to;                   // a new mail to this address, or nullptr
    std::size_t refusals, log_entries, delivered, retried;
  };
  const std::vector<std::string> accepts;
  const std::vector<Step> steps = {
      {"A refused: kept and said", 0, &no_such_user, "bad@example.com", 1, 1, 0, 1},
      {"a second later A waits", 1, nullptr, nullptr, 1, 1, 0, 1},
      {"another mail goes at once", 29, nullptr, "ok@example.com", 1, 1, 1, 1},
      {"B refused: another mail, said", 0, nullptr, "bad@example.com", 2, 2, 1, 2},
      {"59 s after A's refusal both wait", 29, nullptr, nullptr, 2, 2, 1, 2},
      {"A's minute: sent again, the same refusal not said", 1, nullptr, nullptr, 3, 2, 1, 2},
      {"B's minute", 30, nullptr, nullptr, 4, 2, 1, 2},
      {"A's refusal changes: said", 30, &denied, nullptr, 5, 3, 1, 2},
      {"B's refusal changes: said", 30, nullptr, nullptr, 6, 4, 1, 2},
      {"the server takes them", 60, &accepts, nullptr, 6, 4, 3, 0},
  };
  MailWorld world;
  auto server = SmtpServer::start(world.top / "smtp");
  ASSERT_TRUE(server);
  world.settings.retry = true;
  world.use(*server);
  PassRig rig(world, /*started_by_main=*/true);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    rig.clock.advance(std::chrono::seconds(step.seconds));
    if (step.script != nullptr) server->script(*step.script);
    if (step.queued_to != nullptr) world.queue_mail(MailWorld::simple_mail(step.what, step.queued_to));
    rig.pass.SendQueuedMail(mailsender::kQueueFolder);
    rig.pass.SendQueuedMail(mailsender::kRetryFolderChoice);
    EXPECT_EQ(server->refusals().size(), step.refusals);
    const std::string log = world.error_log();
    EXPECT_EQ(entries(log), static_cast<int>(step.log_entries)) << log;
    EXPECT_EQ(server->messages().size(), step.delivered);
    EXPECT_EQ(MailWorld::files_in(world.retry()).size(), step.retried);
    EXPECT_TRUE(MailWorld::files_in(world.queue).empty());
  }
  const std::string log = world.error_log();
  EXPECT_TRUE(contains(log, "550 5.1.1 no such user")) << log;
  EXPECT_TRUE(contains(log, "550 5.7.1 relaying denied")) << log;
}

TEST(SendPass, PopBeforeSmtp) {
  const testsupport::TestCa& ca = testsupport::TestCa::shared();
  struct Case {
    const char* what;
    bool pop_before_smtp;
    std::string password;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"on", true, "pop-secret-7", true},
      {"off", false, "", true},
      {"wrong password", true, "wrong-pass-9", false},
  };
  for (const Case& c : cases) {
    MailWorld world;
    auto smtp = SmtpServer::start(world.top / "smtp");
    auto pop3 = testsupport::Pop3Server::start(world.top / "pop3", ca);
    ASSERT_TRUE(smtp && pop3);
    world.settings.smtp_security = c.pop_before_smtp;
    world.settings.pop3 = "127.0.0.1";
    world.settings.pop_port = pop3->port();
    world.settings.account = pop3->account().user;
    world.settings.password = c.password;
    world.settings.ca_file = ca.ca_file().string();
    world.use(*smtp);
    world.queue_mail(MailWorld::simple_mail("one"));
    world.queue_mail(MailWorld::simple_mail("two"));
    PassRig rig(world);
    EXPECT_EQ(rig.pass.SendQueuedMail(mailsender::kQueueFolder), !c.sent) << c.what << world.error_log();
    EXPECT_EQ(smtp->messages().size(), c.sent ? 2u : 0u) << c.what;
    EXPECT_EQ(MailWorld::files_in(world.queue).size(), c.sent ? 0u : 2u) << c.what;
    const int accepted = c.pop_before_smtp && c.sent ? 1 : 0;
    EXPECT_TRUE(pop3->wait_for_logins(accepted, c.sent ? 0 : 1)) << c.what << pop3->log();
    EXPECT_EQ(pop3->accepted_logins(), accepted) << c.what << pop3->log();
    if (!c.sent) {
      EXPECT_GE(pop3->refused_logins(), 1) << pop3->log();
      const std::string log = world.error_log();
      EXPECT_TRUE(contains(log, "[SMTP_Recive()-ERR]")) << log;
    }
    // The password is in no file the mail manager writes.
    if (!c.password.empty()) {
      for (const fs::path& folder : {world.log, world.queue}) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
          if (entry.is_regular_file()) {
            EXPECT_FALSE(contains(testsupport::read_file(entry.path()), c.password)) << entry.path();
          }
        }
      }
    }
  }
}

TEST(SendPass, HostileFilesAreLoggedAndNotSent) {
  mailfiles::SendMail base = MailWorld::simple_mail("ok");
  const std::string good = *mailfiles::encode_send_mail_file(base);
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  auto with = [&](auto change) {
    mailfiles::SendMail mail = base;
    change(mail);
    return *mailfiles::encode_send_mail_file(mail);
  };
  std::string version = good;
  version[5] = 0x02;
  std::string magic = good;
  magic[0] = 'X';
  const std::vector<Case> cases = {
      {"CR in the subject", with([](auto& m) { m.subject = "a\rBcc: x@evil.example"; }), "line break"},
      {"LF in To", with([](auto& m) { m.to = "a@example.com\nRCPT TO:<x@evil.example>"; }), "line break"},
      {"CR LF in Cc", with([](auto& m) { m.cc = "a@example.com\r\nBcc: x@evil.example"; }), "line break"},
      {"no recipient", with([](auto& m) { m.to = " ; "; }), "no recipient"},
      {"version 0x0200", version, "0x0200"},
      {"not a send-mail file", magic, "MSD"},
      {"truncated", good.substr(0, 50), "end of the file"},
  };
  MailWorld world;
  auto server = SmtpServer::start(world.top / "smtp");
  ASSERT_TRUE(server);
  world.use(*server);
  std::vector<fs::path> files;
  for (const Case& c : cases) files.push_back(world.queue_bytes(c.bytes));
  PassRig rig(world);
  EXPECT_TRUE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  const std::string log = world.error_log();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(contains(log, "FILE-ERROR [" + files[i].filename().string() + "]\r\n\t")) << cases[i].what;
    EXPECT_FALSE(fs::exists(files[i])) << cases[i].what;
  }
  for (const Case& c : cases) EXPECT_TRUE(contains(log, c.reason)) << c.what << "\n" << log;
  EXPECT_TRUE(server->messages().empty());

  // A "." line behind a bare line feed is a line of the text: it goes out
  // stuffed, and the server sees one mail with all of it.
  world.queue_bytes(with([](auto& m) { m.body = "a\n.\nMAIL FROM:<x@evil.example>\nDATA\nb"; }));
  EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  ASSERT_EQ(server->messages().size(), 1u);
  EXPECT_EQ(server->messages()[0].body(), "a\r\n.\r\nMAIL FROM:<x@evil.example>\r\nDATA\r\nb\r\n");
}

TEST(SendPass, AMoveIntoRetryTakesAFreeName) {
  MailWorld world;
  world.settings.retry = true;
  world.settings.smtp_port = testsupport::free_port();
  world.save();
  const fs::path file = world.queue_bytes("not a send-mail file");
  fs::create_directories(world.retry());
  testsupport::write_file(world.retry() / file.filename(), "waiting already");
  PassRig rig(world);
  EXPECT_TRUE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  const auto retried = MailWorld::files_in(world.retry());
  ASSERT_EQ(retried.size(), 2u);
  EXPECT_EQ(testsupport::read_file(world.retry() / file.filename()), "waiting already");
  const std::string moved = file.filename().string().substr(0, 18) + "002.msd";
  EXPECT_EQ(retried[1], moved);
  EXPECT_EQ(testsupport::read_file(world.retry() / moved), "not a send-mail file");
}

TEST(SendPass, QueueRulesBeforeSending) {
  MailWorld world;
  world.settings.smtp_port = testsupport::free_port();
  world.save();
  PassRig rig(world);
  // The temporary file of a queue writer that died goes; a live one's stays.
  testsupport::Child gone([] { return 0; });
  ASSERT_EQ(gone.wait(), 0);
  const fs::path dead = world.queue / ("Send20260102030405." + std::to_string(gone.pid()) + ".0.tmp");
  const fs::path live = world.queue / ("Send20260102030405." + std::to_string(platform::current_pid()) + ".1.tmp");
  testsupport::write_file(dead, "half");
  testsupport::write_file(live, "half");
  EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));

  // A queue others can write is refused, and said once.
  world.queue_mail(MailWorld::simple_mail("planted"));
  fs::permissions(world.queue, fs::perms::all, fs::perm_options::replace);
  EXPECT_TRUE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  const std::string log = world.error_log();
  EXPECT_EQ(entries(log), 1);
  EXPECT_TRUE(contains(log, "QUEUE-ERROR [")) << log;
  EXPECT_EQ(MailWorld::files_in(world.queue).size(), 2u);
}

TEST(SendPass, DialUpOrder) {
  MailWorld world;
  auto server = SmtpServer::start(world.top / "smtp");
  ASSERT_TRUE(server);
  world.settings.connect = 1;
  world.settings.dialup = "Office";
  world.use(*server);
  world.queue_mail(MailWorld::simple_mail("over the line"));
  PassRig rig(world);
  rig.dial_up.observe = [&] { return std::to_string(server->messages().size()) + " received"; };
  EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  EXPECT_EQ(rig.dial_up.events(), (std::vector<std::string>{"dial Office (0 received)", "hang up (1 received)"}));

  // While the receive pass holds the line, a send pass neither dials nor
  // hangs up.
  world.queue_mail(MailWorld::simple_mail("held"));
  rig.context.dial_up_held = true;
  EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder));
  EXPECT_EQ(rig.dial_up.events().size(), 2u);
  EXPECT_EQ(server->messages().size(), 2u);

  // A failed dial is said once; the connection is tried all the same.
  rig.context.dial_up_held = false;
  rig.dial_up.dial_fails = true;
  world.queue_mail(MailWorld::simple_mail("no line"));
  rig.pass.SendQueuedMail(mailsender::kQueueFolder);
  world.queue_mail(MailWorld::simple_mail("still no line"));
  rig.pass.SendQueuedMail(mailsender::kQueueFolder);
  EXPECT_EQ(server->messages().size(), 4u);
  const std::string log = world.error_log();
  EXPECT_EQ(entries(log), 1) << log;
  EXPECT_TRUE(contains(log, "DIALUP-ERROR [Office]\r\n\tthe line is busy")) << log;
  // The system's own service has no entries and never dials.
  EXPECT_TRUE(platform::system_dial_up().entries().empty());
}

}  // namespace
