// Records and the error log: what the clean-up deletes by age, which listed
// attachments go with a record, and the log's form and size.
#include <gtest/gtest.h>

#include <string>

#include "logs/error_log.h"
#include "logs/records.h"
#include "support/mail_world.h"
#include "testsupport/environment.h"
#include "testsupport/mail_servers.h"

namespace {

namespace fs = std::filesystem;
using mailsender_test::MailWorld;
using mailsender_test::PassRig;

// Sets the file's modification time back from the file clock's present by `by`, so the clean-up
// sees it as that old.
void age(const fs::path& file, std::chrono::hours by) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - by);
}

TEST(Records, CleanUpByAgeDeletesRecordsAndTheirLoggedAttachments) {
  struct Case {
    int record_save;
    bool old_goes, new_goes;
  };
  // With record_save 0 both the 72-hour and the 24-hour record go; with 2 only the 72-hour one
  // goes and the 24-hour one stays.
  for (const Case c : {Case{0, true, true}, Case{2, true, false}}) {
    MailWorld world;
    PassRig rig(world);
    const fs::path log = world.log;
    const fs::path outside = world.top / "data";
    testsupport::write_file(log / "att" / "inside.csv", "1");
    testsupport::write_file(outside / "outside.csv", "2");
    // A link inside the log folder whose target lies outside it: the clean-up removes neither the
    // link nor its target.
    fs::create_symlink(outside / "outside.csv", log / "att" / "link-out.csv");
    testsupport::write_file(log / "att" / "listed-by-mrv.csv", "3");
    testsupport::write_file(log / "att" / "young.csv", "4");
    // The old record's first line lists its attachments joined by ";", followed by CR LF and the
    // SMTP transcript.
    const std::string old_list = (log / "att" / "inside.csv").string() + ";" + (outside / "outside.csv").string() +
                                 ";" + (log / "att" / "link-out.csv").string();
    testsupport::write_file(world.records() / "Send20240101000000001.msd", old_list + "\r\nMAIL FROM:<a@b>\r\n");
    testsupport::write_file(world.records() / "Send20240104000000001.msd",
                            (log / "att" / "young.csv").string() + "\r\n");
    // A received mail's file also names an attachment, but its listing never causes a deletion.
    testsupport::write_file(log / "Receive" / "20240101000000001.mrv", (log / "att" / "listed-by-mrv.csv").string() + "\r\n");
    // The folder named like the .mrv file is expected to survive its removal.
    fs::create_directories(log / "Receive" / "20240101000000001");
    age(world.records() / "Send20240101000000001.msd", std::chrono::hours(72));
    age(log / "Receive" / "20240101000000001.mrv", std::chrono::hours(72));
    age(world.records() / "Send20240104000000001.msd", std::chrono::hours(24));

    mailsender::CleanUpRecords(rig.folders, c.record_save, rig.clock.now());
    EXPECT_EQ(fs::exists(world.records() / "Send20240101000000001.msd"), !c.old_goes) << c.record_save;
    EXPECT_EQ(fs::exists(log / "Receive" / "20240101000000001.mrv"), !c.old_goes) << c.record_save;
    EXPECT_EQ(fs::exists(world.records() / "Send20240104000000001.msd"), !c.new_goes) << c.record_save;
    // The old record goes in both cases, so the attachment it lists inside the log folder always
    // goes with it.
    EXPECT_FALSE(fs::exists(log / "att" / "inside.csv"));
    EXPECT_EQ(fs::exists(log / "att" / "young.csv"), !c.new_goes);
    EXPECT_TRUE(fs::exists(outside / "outside.csv")) << "outside the log folder: never deleted";
    EXPECT_TRUE(fs::is_symlink(log / "att" / "link-out.csv"));
    EXPECT_TRUE(fs::exists(log / "att" / "listed-by-mrv.csv")) << "a received mail lists nothing to delete";
    EXPECT_TRUE(fs::is_directory(log / "Receive" / "20240101000000001"));
  }
}

// After a successful send, record_save 0 keeps no record and drops the listed attachment inside
// the log folder; 2 keeps both. The attachment outside the log folder stays either way.
TEST(Records, RecordSaveZeroKeepsNoRecordAndDropsLoggedAttachments) {
  for (const int record_save : {0, 2}) {
    MailWorld world;
    auto server = testsupport::SmtpServer::start(world.top / "smtp");
    ASSERT_TRUE(server);
    world.settings.record_save = record_save;
    world.use(*server);
    testsupport::write_file(world.log / "report.csv", "in the log folder");
    testsupport::write_file(world.top / "data" / "keep.csv", "elsewhere");
    mailfiles::SendMail mail = MailWorld::simple_mail("report");
    mail.attachments = (world.log / "report.csv").string() + ";" + (world.top / "data" / "keep.csv").string();
    const fs::path file = world.queue_mail(mail);
    PassRig rig(world);
    EXPECT_FALSE(rig.pass.SendQueuedMail(mailsender::kQueueFolder)) << world.error_log();
    EXPECT_EQ(server->messages().size(), 1u);
    EXPECT_EQ(fs::exists(world.records() / file.filename()), record_save != 0);
    // The pass does not leave its working transcript file in the records folder.
    EXPECT_FALSE(fs::exists(world.records() / mailsender::kTranscriptName));
    EXPECT_EQ(fs::exists(world.log / "report.csv"), record_save != 0);
    EXPECT_TRUE(fs::exists(world.top / "data" / "keep.csv"));
  }
}

TEST(ErrorLog, EntriesCarryEnglishDatesAndTheLogRotates) {
  // The expected date string ends in a space, so each log entry's text follows it directly.
  EXPECT_EQ(mailsender::error_log_date(platform::LocalTime{2024, 3, 9, 7, 5, 1, 0, 6}),
            "Date: Sat, 09 Mar 2024 07:05:01 ");
  MailWorld world;
  PassRig rig(world);
  int shown = 0;
  // The callback counts writes, one per WriteErrorLog call.
  rig.log.set_on_written([&] { ++shown; });
  rig.log.WriteErrorLog("FILE-ERROR [a.msd]\r\n");
  rig.log.WriteErrorLog("FILE-ERROR [b.msd]\r\n");
  const std::string log = world.error_log();
  const std::string date = mailsender::error_log_date(rig.clock.local(rig.clock.now()));
  EXPECT_EQ(log, date + "FILE-ERROR [a.msd]\r\n" + date + "FILE-ERROR [b.msd]\r\n");
  EXPECT_EQ(shown, 2);

  // Fills the log to exactly the limit, so the next write must rotate it.
  testsupport::write_file(rig.log.path(), std::string(mailsender::kErrorLogLimit, 'x'));
  rig.log.WriteErrorLog("NEXT\r\n");
  // Rotation moves the full log, byte for byte, to the ".1" file. The new log then holds only the
  // entry that caused it.
  EXPECT_EQ(fs::file_size(world.log / "maillinkErr.Log.1"), mailsender::kErrorLogLimit);
  EXPECT_EQ(world.error_log(), date + "NEXT\r\n");
}

}  // namespace
