// The e-mail side of the main program: the definitions file, the send
// states with their informing outputs, the composition of a mail from the
// cell data the spreadsheet side leaves, the received command mails, the
// mail manager's start and close, and the reload command with its
// refusals, on plctools' in-memory back end and maillink's real queue.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/texts.h"
#include "log/message_log.h"
#include "app_fixture.h"
#include "csvexport/mail_data.h"
#include "events/informing.h"
#include "mail/email_proc.h"
#include "mail/mail_manager.h"
#include "mail/mail_messages.h"
#include "mail/received_mails.h"
#include "mailfiles/mail_settings.h"
#include "mailfiles/send_mail_file.h"
#include "platform/endpoint.h"
#include "platform/sync.h"
#include "plctools/plctools.h"
#include "sheetlink/sheetlink.h"
#include "testsupport/environment.h"
#include "testsupport/wait.h"

namespace tavro_test {
namespace {

namespace fs = std::filesystem;
using plctools::CallKind;
using tavro::mail_state::kIdle;
using tavro::mail_state::kInformRetry;
using tavro::mail_state::kResetRetry;
using tavro::mail_state::kSent;
using tavro::mail_state::kToSend;
using tavro::mail_state::kTriggered;

// Station, relay area and relay number that relay_mail passes to SetRelayDevice and that
// informing_relay reads back from the simulated station.
constexpr std::int16_t kR = 1;
constexpr int kStation = 1;
constexpr std::int16_t kInformRelay = 0x45;

// A definition fired by event `trigger` that sends the A1:B2 cells of Sheet1 and informs by
// switching event `inform_event` on, with no informing relay.
CMailData event_mail(std::int16_t trigger, std::int16_t inform_event) {
  CMailData mail;
  mail.SetExecute(true);
  mail.SetTriggerKind(kMailTriggerEvent);
  mail.SetTriggerNo(trigger);
  mail.SetAddress(0, "plant@127.0.0.1");
  mail.SetSubject("Tank level");
  mail.SetMessageText("Tank");
  mail.SetCellData(true);
  mail.SetSheetName("Sheet1");
  mail.SetCellArea("A1", "B2");
  mail.SetInformRelay(false);
  mail.SetInformEvent(true);
  mail.SetEventNo(inform_event);
  return mail;
}

// A definition fired by trigger relay M`trigger`, with no cell data, that informs, if asked, by
// switching relay kInformRelay of kStation.
CMailData relay_mail(std::int16_t trigger, bool inform_relay) {
  CMailData mail;
  mail.SetExecute(true);
  mail.SetTriggerKind(kMailTriggerRelay);
  mail.SetTriggerNo(trigger);
  mail.SetAddress(0, "plant@127.0.0.1");
  mail.SetSubject("Relay " + std::to_string(trigger));
  mail.SetInformEvent(false);
  mail.SetInformRelay(inform_relay);
  mail.SetRelayDevice(kStation, kR, kInformRelay);
  return mail;
}

// Writes W_MAILDATA.PLC; definition i + 1 is mails[i], the others unused.
void write_definitions(const fs::path& folder, const std::vector<CMailData>& mails, bool on) {
  CMailDataArray array;
  for (int i = 0; i < kMailDefinitionCount; ++i) {
    // Definitions past the given list stay default, and each gets its 1-based number, so mails[0]
    // is definition 1 at state index 0.
    CMailData mail = static_cast<std::size_t>(i) < mails.size() ? mails[static_cast<std::size_t>(i)] : CMailData{};
    mail.SetNumber(static_cast<std::int16_t>(i + 1));
    array.Add(mail);
  }
  // `on` is written as the file's enable flag; use() passes true and expects mail_enabled to read
  // 1.
  ASSERT_EQ(WriteMailDataFile(folder.string() + "/", on, array), kWriteMailDataOk);
}

class MailAppTest : public StartedAppTest {
 protected:
  // The mail settings send to queue_ and log to logs_, and station kStation is marked as answering
  // so relay writes reach it.
  void SetUp() override {
    StartedAppTest::SetUp();
    queue_ = work("queue");
    logs_ = work("logs");
    mailfiles::MailSettings settings;
    settings.send_folder = queue_.string();
    settings.log_folder = logs_.string();
    ASSERT_TRUE(mailfiles::WriteMailSettings(work(mailfiles::kMailSettingsFileName), settings).ok());
    app_->work.station_state[kStation] = plctools::kStationAnswers;
  }

  // Writes, reads and enables the definitions, then makes the cell data folder that mail_reset
  // paths must lie in.
  void use(const std::vector<CMailData>& mails) {
    write_definitions(layout_.work_folder, mails, true);
    ASSERT_TRUE(app_->cMail.MailDataRead());
    ASSERT_EQ(app_->mail_enabled, 1);
    ASSERT_TRUE(app_->cMail.PrepareCellDataFolder());
  }

  std::vector<mailfiles::SendMail> queued() const {
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code overload keeps a missing queue folder from throwing; the list is then empty.
    for (fs::directory_iterator it(queue_, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".msd") files.push_back(it->path());
    }
    // Sorted by name, so the order of the mails does not depend on the directory order.
    std::sort(files.begin(), files.end());
    std::vector<mailfiles::SendMail> mails;
    for (const fs::path& file : files) {
      auto mail = mailfiles::decode_send_mail_file(testsupport::read_file(file));
      // An undecodable .msd fails the test and is left out of the result.
      EXPECT_TRUE(mail.ok()) << file;
      if (mail.ok()) mails.push_back(*mail);
    }
    return mails;
  }

  std::string message_text() {
    const auto view = sheet_->message(sheetlink::kChannelMessage);
    return view ? view->text : std::string{};
  }
  std::span<std::int16_t> own_words() { return tavro::OwnLinkWords(*app_); }
  // The trigger relay M<number> as the main loop last read it.
  void relay(int number, bool on) {
    // Relay n is bit n % 16 of word n / 16; M20, for example, is bit 4 (0x10) of word 1.
    auto& word = own_words()[static_cast<std::size_t>(number / 16)];
    const auto bit = static_cast<std::int16_t>(1 << (number % 16));
    word = static_cast<std::int16_t>(on ? (word | bit) : (word & ~bit));
  }
  // The spreadsheet side takes the announcement and names the paths. The
  // e-mail step is kept out of the passes meanwhile, so that the test runs
  // it step by step.
  void mail_reset(const std::vector<sheetlink::MailPaths>& paths) {
    app_->mail_enabled = 0;
    const sheetlink::Outcome outcome = serve([&] { return sheet_->mail_reset(paths, 30000); });
    app_->mail_enabled = 1;
    ASSERT_TRUE(outcome.answered()) << outcome.message;
    // After the reset, no definition may still wait in kTriggered for the spreadsheet side.
    for (int i = 0; i < kMailDefinitionCount; ++i) EXPECT_NE(app_->cMail.state(i), kTriggered);
  }
  bool informing_relay() { return model_.contact(kStation, plcsim::Area::R, kInformRelay); }

  fs::path queue_, logs_;
};

// ------------------------------------------------------------ definitions

TEST_F(AppTest, AMailDefinitionsFileThatCannotBeReadStopsTheStart) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    std::string caption;
    std::string log;
  };
  const std::vector<Case> cases{
      {"older version",
       [](const fs::path& file) {
         std::string bytes = testsupport::read_file(file);
         // Bytes 3 to 5 are overwritten with an older version text.
         std::memcpy(bytes.data() + 3, "2.7", 3);
         testsupport::write_file(file, bytes);
       },
       tavro::kVersionErrorCaption, "CEMailProc MailDataRead[0:Version Error]"},
      {"missing", [](const fs::path& file) { fs::remove(file); }, " ERROR MESSAGE", "MailDataRead[278:"},
      {"not a definitions file", [](const fs::path& file) { testsupport::write_file(file, std::string(60, 'x')); },
       " ERROR MESSAGE", "MailDataRead[279:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_definitions(layout_.work_folder, {}, false);
    c.spoil(work(kMailDataFileName));
    env_.boxes.clear();
    EXPECT_FALSE(make_app().InitInstance());
    ASSERT_FALSE(env_.boxes.empty());
    EXPECT_EQ(env_.boxes.back().caption, c.caption);
    EXPECT_NE(message_log().find(c.log), std::string::npos) << message_log();
    app_->ExitInstance();
    app_.reset();
  }
}

// MailBody ends the text with CR LF and turns cell tabs into commas; empty parts add nothing.
TEST(MailPieces, BodyAttachmentsAndStatusOfADefinition) {
  struct Case {
    std::string text, cells, body;
  };
  for (const Case& c : {Case{"", "", ""}, Case{"Tank", "", "Tank\r\n"}, Case{"", "12\t34", "12,34"},
                        Case{"Tank", "a\tb\r\nc\td\r\n", "Tank\r\na,b\r\nc,d\r\n"}}) {
    EXPECT_EQ(tavro::MailBody(c.text, c.cells), c.body) << c.text << "|" << c.cells;
  }
  CMailData mail;
  // Without attachment flags the list is empty; otherwise the book path comes first, then the
  // semicolon list of files.
  EXPECT_EQ(tavro::MailAttachments(mail, "/books/a.ods"), "");
  mail.SetAttachBook(0, true);
  mail.SetAttachFile(true, "/files/x.txt;/files/y.txt");
  EXPECT_EQ(tavro::MailAttachments(mail, "/books/a.ods"), "/books/a.ods;/files/x.txt;/files/y.txt");

  mail.SetCellData(true);
  mail.SetAttachBook(1, true);
  mail.SetSheetName(std::string(40, 's'));
  mail.SetCellArea("A1", "ZZ99999");
  // The status record takes the 40-byte sheet name and the cell range whole, with its unused bytes
  // left zero.
  const sheetlink::MailStatusRecord record = tavro::MailStatusFor(mail);
  EXPECT_EQ(record.cell_data, 1);
  EXPECT_EQ(record.zero, 0);
  EXPECT_EQ(record.all_sheets, 1);
  EXPECT_EQ(record.attach_book, 1);
  EXPECT_EQ(std::string(record.sheet), std::string(40, 's'));
  EXPECT_EQ(std::string(record.end_cell), "ZZ99999");
  EXPECT_TRUE(std::all_of(std::begin(record.unused), std::end(record.unused), [](auto b) { return b == 0; }));
}

// ------------------------------------------------------------- sending

TEST_F(MailAppTest, AnEventTriggeredMailGoesOnceWithItsCellDataAndInforms) {
  use({event_mail(20, 21)});
  app_->operating = 1;
  ASSERT_TRUE(sheet_->set_event(20, true));
  EXPECT_EQ(app_->cMail.PollMail(), 1);
  // Setting event 20 again while the definition is kTriggered does not announce it a second time.
  ASSERT_TRUE(sheet_->set_event(20, true));
  EXPECT_EQ(app_->cMail.PollMail(), 1);
  EXPECT_EQ(app_->cMail.state(0), kTriggered) << "set twice, still one announcement";
  // The status names definition 0 with its cell data range, for the spreadsheet side to write the
  // cells.
  app_->cMail.PublishMailStatus();
  const auto status = sheet_->take_mail_status();
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].definition, 0);
  EXPECT_EQ(status[0].record.cell_data, 1);
  EXPECT_EQ(std::string(status[0].record.start_cell), "A1");

  const fs::path cells = app_->cMail.CellDataFolder() / "mail1.txt";
  // The cell file must lie in the cell data folder; its tab-separated rows become comma-separated
  // body lines.
  testsupport::write_file(cells, "12\t34\r\n");
  mail_reset({{0, "/books/demo.ods", cells.string()}});
  // This poll queues the mail, deletes the cell file, switches the informing event on and the
  // trigger event off.
  app_->cMail.PollMail();
  const auto mails = queued();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].to, "plant@127.0.0.1");
  EXPECT_EQ(mails[0].subject, "Tank level");
  EXPECT_EQ(mails[0].body, "Tank\r\n12,34\r\n");
  EXPECT_FALSE(fs::exists(cells)) << "the cell data is taken";
  EXPECT_EQ(sheet_->event(21), true) << "the informing event";
  EXPECT_EQ(sheet_->event(20), false) << "the trigger event is consumed";
  EXPECT_EQ(app_->cMail.state(0), kIdle);
  // A consumed event trigger does not queue a second mail.
  app_->cMail.PollMail();
  EXPECT_EQ(queued().size(), 1u);
}

TEST_F(MailAppTest, AFailedInformingRelaySendsTheMailOnceAndRetriesOnlyTheRelay) {
  // Definition 1 fires on relay M0 and informs through relay kInformRelay.
  use({relay_mail(0, true)});
  relay(0, true);
  EXPECT_EQ(app_->cMail.PollMail(), 1);
  mail_reset({{0, "", ""}});
  EXPECT_EQ(app_->cMail.state(0), kToSend);
  memory_->fail_call(CallKind::write_bit, 1, plctools::kMemoryNoReply);
  // The mail is queued even though the informing write fails, so that failure does not hold the
  // mail back.
  app_->cMail.PollMail();
  EXPECT_EQ(queued().size(), 1u) << message_text();
  EXPECT_EQ(app_->cMail.state(0), kInformRetry);
  EXPECT_EQ(app_->work.station_state[kStation], plctools::kStationSilent) << "the station is to be probed";
  EXPECT_FALSE(informing_relay());

  const std::uint64_t slept = env_.slept;
  app_->cMail.PollMail();
  EXPECT_TRUE(informing_relay());
  EXPECT_EQ(env_.slept - slept, 500u) << "the relay stays on for PLUSTIME";
  EXPECT_EQ(app_->cMail.state(0), kSent) << "the trigger relay is still on";
  app_->cMail.PollMail();
  EXPECT_EQ(queued().size(), 1u) << "one mail while the trigger stays on";
  EXPECT_TRUE(informing_relay());

  // With the trigger off, the relay is to be reset. The failing write leaves kResetRetry, and the
  // next poll resets the relay and returns to kIdle.
  relay(0, false);
  memory_->fail_call(CallKind::write_bit, 1, plctools::kMemoryNoReply);
  app_->cMail.PollMail();
  EXPECT_EQ(app_->cMail.state(0), kResetRetry);
  app_->cMail.PollMail();
  EXPECT_FALSE(informing_relay());
  EXPECT_EQ(app_->cMail.state(0), kIdle);
  EXPECT_EQ(queued().size(), 1u);
}

TEST_F(MailAppTest, ARelayTriggeredMailWithoutInformingRelayFiresAgainAfterItsTriggerWentOff) {
  // Without an informing relay, the definition waits in kSent until its trigger goes off. Off and
  // then on again gives a new mail each round, so the queue holds `round` mails.
  use({relay_mail(1, false)});
  relay(1, true);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(app_->cMail.PollMail(), 1);
    mail_reset({{0, "", ""}});
    app_->cMail.PollMail();
    EXPECT_EQ(app_->cMail.state(0), kSent);
    EXPECT_EQ(app_->cMail.PollMail(), 0) << "not again while the trigger is on";
    EXPECT_EQ(queued().size(), static_cast<std::size_t>(round));
    relay(1, false);
    app_->cMail.PollMail();
    EXPECT_EQ(app_->cMail.state(0), kIdle);
    relay(1, true);
  }
}

// Each case hands over a cell data path, or breaks the queue, so that the mail must not go.
// Refused paths give kCellDataRefused and a failed queue gives kMailNotQueued, each message naming
// definition 1.
TEST_F(MailAppTest, CellDataOutsideTheExchangeFolderOrAFailedQueueInformsNobody) {
  const fs::path outside = work("outside.txt");
  const fs::path folder = work(tavro::kMailCellDataFolder);
  struct Case {
    const char* name;
    std::function<std::string()> prepare;
    int message;
  };
  const std::vector<Case> cases{
      {"outside",
       [&] {
         testsupport::write_file(outside, "secret");
         return outside.string();
       },
       tavro::msg::kCellDataRefused},
      {"climbing out",
       [&] {
         testsupport::write_file(outside, "secret");
         return (folder / ".." / "outside.txt").string();
       },
       tavro::msg::kCellDataRefused},
      {"a link inside",
       [&] {
         testsupport::write_file(outside, "secret");
         fs::remove(folder / "link.txt");
         // The link lies inside the folder but points outside, so its target decides.
         fs::create_symlink(outside, folder / "link.txt");
         return (folder / "link.txt").string();
       },
       tavro::msg::kCellDataRefused},
      {"another user's file",
       [&] {
         testsupport::write_file(folder / "theirs.txt", "x");
         // chown to another owner works only for root; otherwise the case returns an empty path
         // and is skipped.
         if (::chown((folder / "theirs.txt").c_str(), 4242, 4242) != 0) return std::string{};
         return (folder / "theirs.txt").string();
       },
       tavro::msg::kCellDataRefused},
      {"a mail larger than the mail manager takes",
       [&] {
         const fs::path data = folder / "cells.txt";
         // kSendMailFileMax bytes of cells alone make the mail larger than the mail manager takes.
         testsupport::write_file(data, std::string(static_cast<std::size_t>(mailfiles::kSendMailFileMax), '1'));
         return data.string();
       },
       tavro::msg::kMailNotQueued},
      {"no queue folder",
       [&] {
         // Settings without a send folder make the queue fail with -2.
         mailfiles::MailSettings settings;
         settings.log_folder = logs_.string();
         EXPECT_TRUE(mailfiles::WriteMailSettings(work(mailfiles::kMailSettingsFileName), settings).ok());
         return std::string{};
       },
       tavro::msg::kMailNotQueued},
  };
  use({event_mail(20, 21)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.prepare();
    if (std::string(c.name) == "another user's file" && path.empty()) continue;  // not root
    // Event 21 is cleared each time, so a leftover from an earlier case cannot pass the check.
    sheet_->set_event(21, false);
    ASSERT_TRUE(sheet_->set_event(20, true));
    EXPECT_EQ(app_->cMail.PollMail(), 1);
    mail_reset({{0, "", path}});
    app_->cMail.PollMail();
    EXPECT_EQ(queued().size(), 0u);
    EXPECT_NE(message_text().find(tavro::with_number(app_->Message(c.message), 1)), std::string::npos)
        << message_text();
    EXPECT_EQ(sheet_->event(21), false) << "no informing event for a mail that did not go";
    EXPECT_EQ(app_->cMail.state(0), kIdle) << "an event trigger was consumed: done with it";
    // The outside file keeps its content; a refused path is not deleted.
    if (fs::exists(outside)) EXPECT_EQ(testsupport::read_file(outside), "secret") << "nothing deleted";
  }
  // The refused paths and the failed queue each leave their numbered ComposeMail line.
  EXPECT_NE(message_log().find("CEMailProc ComposeMail[300:"), std::string::npos);
  EXPECT_NE(message_log().find("CEMailProc ComposeMail[280:"), std::string::npos);
  // Each refusal of the queue says its reason.
  EXPECT_NE(message_log().find("; queue -2: no work folder, SENDFOLDER or LOGFOLDER)]"), std::string::npos)
      << message_log();
  EXPECT_NE(message_log().find("; queue -7: the mail is larger than the mail manager takes)]"), std::string::npos)
      << message_log();
}

// ------------------------------------------------------- received mails

TEST(ReceivedMail, OnlyBodyLinesShapedAsEventCommandsCount) {
  struct Case {
    std::string mail;
    std::vector<std::pair<int, bool>> events;
  };
  // A command in a header does not count, and a mail with no empty line has no body. A mail that
  // opens with an empty line has its body start at once.
  const std::vector<Case> cases{
      {"Subject: x\r\n\r\n v 1 2 - 1 \r\n", {{18, true}}},
      {"Subject: x\n\nV99F-0\nV9A0-1\n", {{1599, false}}},
      {"Subject: x\n\nVG1-1\nV1234-1\nV1-2\nhello\n", {}},
      {"V11-1\nSubject: V11-1\n\nV10-1", {{16, true}}},
      {"Subject: no body V11-1\nV12-1\n", {}},
      {"\n\n\nV0-1\n\n\tV1F-0\r\n", {{0, true}, {31, false}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, bool>> got;
    for (const auto& line : tavro::ParseReceivedMail(c.mail)) got.emplace_back(line.command.event, line.command.on);
    EXPECT_EQ(got, c.events) << c.mail;
  }
}

class ReceivedMailTest : public MailAppTest {
 protected:
  // The receive folder is owner-only, since pickup refuses a folder that others may write.
  void SetUp() override {
    MailAppTest::SetUp();
    receive_ = queue_ / "Receive";
    fs::create_directories(receive_);
    fs::permissions(receive_, fs::perms::owner_all, fs::perm_options::replace);
  }
  // Each drop is a header block, an empty line and a body holding the command lines.
  void drop(const std::string& name, const std::string& body) {
    testsupport::write_file(receive_ / name, "From: plant@127.0.0.1\r\nSubject: switch\r\n\r\n" + body);
  }
  fs::path receive_;
};

TEST_F(ReceivedMailTest, CommandMailsAreAppliedOnceAndMovedOrSetAside) {
  drop("A.mrv", "V12-1\r\n");
  drop("B.mrv", "V13-1\r\n");
  // Both files are applied in one call: V12-1 and V13-1 switch events 18 and 19 on, and each file
  // moves to the Receive folder under logs_.
  EXPECT_EQ(app_->received_mails.PickUpReceivedMails(), 0);
  EXPECT_EQ(sheet_->event(18), true);
  EXPECT_EQ(sheet_->event(19), true);
  EXPECT_TRUE(fs::exists(logs_ / "Receive" / "A.mrv"));
  EXPECT_TRUE(fs::exists(logs_ / "Receive" / "B.mrv"));
  EXPECT_FALSE(fs::exists(receive_ / "A.mrv"));
  EXPECT_NE(message_log().find("App PickUpReceivedMails[A.mrv:V12-1]"), std::string::npos) << message_log();

  // One that cannot be moved (its name is taken in the log) and one that
  // is not a file: both set aside, the one after them still handled.
  sheet_->set_event(18, false);
  // A.mrv already exists under logs_/Receive, so its move fails and it is renamed with .failed;
  // the directory C.mrv is renamed the same way.
  drop("A.mrv", "V12-1\r\n");
  fs::create_directory(receive_ / "C.mrv");
  drop("D.mrv", "V14-0\r\n");
  // Event 20 is on so that V14-0 of D.mrv has something to switch off.
  sheet_->set_event(20, true);
  EXPECT_EQ(app_->received_mails.PickUpReceivedMails(), 0);
  EXPECT_TRUE(fs::exists(receive_ / "A.mrv.failed"));
  EXPECT_TRUE(fs::exists(receive_ / "C.mrv.failed"));
  EXPECT_TRUE(fs::exists(logs_ / "Receive" / "D.mrv"));
  EXPECT_EQ(sheet_->event(20), false) << "the file after them";
  EXPECT_NE(message_text().find("C.mrv.failed"), std::string::npos) << message_text();
  sheet_->set_event(18, false);
  // Files ending in .failed are not read again, so event 18 stays off.
  EXPECT_EQ(app_->received_mails.PickUpReceivedMails(), 0);
  EXPECT_EQ(sheet_->event(18), false) << "a file set aside is not applied again";
}

TEST_F(ReceivedMailTest, NoPickupWithoutFoldersOrFromAFolderOthersMayWrite) {
  drop("A.mrv", "V12-1\r\n");
  // With others able to write the folder, nothing is picked up over two passes, and the refusal is
  // logged once, with 298.
  fs::permissions(receive_, fs::perms::others_write, fs::perm_options::add);
  for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(app_->received_mails.PickUpReceivedMails(), 0);
  EXPECT_EQ(sheet_->event(18), false);
  EXPECT_TRUE(fs::exists(receive_ / "A.mrv"));
  const std::string log = message_log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "reported once\n" << log;
  EXPECT_NE(log.find("[298:"), std::string::npos) << log;

  // Settings without LOGFOLDER leave nowhere to move the files, so pickup stops again. 297 is
  // logged once: its first and last places in the log agree.
  mailfiles::MailSettings settings;
  settings.send_folder = queue_.string();
  ASSERT_TRUE(mailfiles::WriteMailSettings(work(mailfiles::kMailSettingsFileName), settings).ok());
  fs::permissions(receive_, fs::perms::owner_all, fs::perm_options::replace);
  for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(app_->received_mails.PickUpReceivedMails(), 0);
  EXPECT_EQ(sheet_->event(18), false) << "an empty LOGFOLDER is the root: no pickup";
  EXPECT_EQ(testsupport::read_file(tavro::message_log_path(layout_.work_folder)).find("[297:"),
            message_log().rfind("[297:")) << "reported once";
}

// ----------------------------------------------------- mail manager, reload

TEST_F(MailAppTest, AHungMailManagerHoldsUpNoCommandAndIsWaitedForOverThePasses) {
  // No mailsender in this private install: each start is shown and logged,
  // and operation goes on.
  use({});
  auto command = [&](std::int16_t type) {
    return serve([&] { return sheet_->command(type, "", mkwork::kDemoSheet, 10000); });
  };
  const std::string not_started = app_->Message(tavro::msg::kMailManagerNotStarted);
  {
    // A mail manager that takes the close and never ends.
    auto held = platform::NamedMutex::open_or_create(tavro::kMailManagerName);
    ASSERT_TRUE(held);
    int closes = 0;
    auto hung = platform::Endpoint::publish(tavro::kMailManagerName, "", loop_, [&](const platform::IncomingMessage& m) {
      if (m.message == platform::kMsgClose) ++closes;
      return 0;
    });
    ASSERT_TRUE(hung);
    // The sleep count is compared after the commands to show that none of them slept waiting for
    // the close.
    const std::uint64_t slept = env_.slept;
    sheetlink::Outcome outcome = command(sheetlink::kCommandStart);
    ASSERT_TRUE(outcome.answered()) << outcome.message;
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(app_->operating.load(), 1);
    outcome = command(sheetlink::kCommandStop);
    ASSERT_TRUE(outcome.answered()) << outcome.message;
    outcome = command(sheetlink::kCommandStart);
    ASSERT_TRUE(outcome.answered()) << outcome.message;
    EXPECT_EQ(env_.slept, slept) << "no command waited for the mail manager";
    EXPECT_TRUE(testsupport::eventually([&] {
      loop_.dispatch(5);
      return closes >= 3;
    })) << "each command asked it to close";
    // Within the end wait the passes only wait; no new mail manager is started, so no box appears.
    for (int pass = 0; pass < 5; ++pass) app_->OnMainTick();
    EXPECT_TRUE(env_.boxes.empty()) << "no second mail manager beside the first: " << env_.boxes[0].text;
    // The end wait counts from the first close: then the time-out is logged
    // and the new one started, once.
    env_.ticks += tavro::kMailManagerEndWaitMs + 1;
    app_->OnMainTick();
    app_->OnMainTick();
    EXPECT_NE(message_log().find("App CloseMailManager[292:"), std::string::npos) << message_log();
    ASSERT_EQ(env_.boxes.size(), 1u);
    EXPECT_EQ(env_.boxes[0].text, not_started);
  }
  // None runs: the start follows at once; a stop calls off nothing.
  env_.boxes.clear();
  EXPECT_EQ(command(sheetlink::kCommandStart).code, 0);
  ASSERT_EQ(env_.boxes.size(), 1u);
  EXPECT_EQ(env_.boxes[0].text, not_started);
  EXPECT_EQ(command(sheetlink::kCommandStop).code, 0);
  EXPECT_EQ(env_.boxes.size(), 1u);
}

TEST_F(MailAppTest, ReloadIsRefusedWhileConnectedAndHeldBackWhileRequestsArePending) {
  // A reload command for the demo sheet, handed straight to LsExcelSendCommand.
  sheetlink::SheetCommandRecord record{};
  record.type = sheetlink::kCommandReload;
  std::strcpy(record.sheet, mkwork::kDemoSheet);
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> undo;
    int message;
    const char* log;
  };
  // Each case sets one condition that refuses the reload and undoes it afterwards: a modem
  // connection to a site, connected units, accepted callers, a pending file channel request, or a
  // macro request to the spreadsheet side. The last two also log 250 and 251.
  const std::vector<Case> cases{
      {"modem site", [&] { app_->MainTask.port_kind = plclink::kPortModem, app_->connected_site = 2; },
       [&] { app_->MainTask.port_kind = plclink::kPortSerial, app_->connected_site = -1; },
       tavro::msg::kReloadModemConnected, nullptr},
      {"units", [&] { app_->connected_count = 1; }, [&] { app_->connected_count = 0; },
       tavro::msg::kReloadUnitsConnected, nullptr},
      {"callers", [&] { app_->accepted_count = 1; }, [&] { app_->accepted_count = 0; },
       tavro::msg::kReloadUnitsConnected, nullptr},
      {"file channel", [&] { app_->channels[tavro::kFileChannel].announce(); },
       [&] { app_->channels[tavro::kFileChannel].clear(); }, tavro::msg::kFileRequestsPending,
       "App LsExcelSendCommand[250:"},
      {"macro with the spreadsheet side", [&] { app_->cMacro.states[3] = tavro::informing::kRequested; },
       [&] { app_->cMacro.states[3] = 0; }, tavro::msg::kMacroRequestsPending, "App LsExcelSendCommand[251:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    env_.boxes.clear();
    app_->operating = 0;
    // A refused reload still returns 0; its trace is one box captioned with the program's name.
    EXPECT_EQ(app_->commands.LsExcelSendCommand(record), 0);
    EXPECT_EQ(app_->operating.load(), 0) << "nothing reloaded";
    EXPECT_EQ(app_->sheet_name, "") << "names not stored";
    ASSERT_EQ(env_.boxes.size(), 1u);
    EXPECT_EQ(env_.boxes[0].text, app_->Message(c.message));
    EXPECT_EQ(env_.boxes[0].caption, tavro::kProgramName);
    if (c.log != nullptr) EXPECT_NE(message_log().find(c.log), std::string::npos) << message_log();
    c.undo();
  }
  // With every condition undone, the same record reloads: operating turns 1, the sheet name is
  // stored and no box shows.
  env_.boxes.clear();
  EXPECT_EQ(app_->commands.LsExcelSendCommand(record), 0);
  EXPECT_EQ(app_->operating.load(), 1);
  EXPECT_EQ(app_->sheet_name, mkwork::kDemoSheet);
  EXPECT_TRUE(env_.boxes.empty()) << env_.boxes[0].text;
}

}  // namespace
}  // namespace tavro_test
