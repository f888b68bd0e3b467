// The spreadsheet side's commands, sent through sheetlink's spreadsheet half
// to the program running in this process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/texts.h"
#include "app_fixture.h"
#include "plclink/codes.h"
#include "sheet_fixture.h"
#include "sheetlink/sheetlink.h"
#include "sheetlink/spreadsheet.h"
#include "testsupport/environment.h"

namespace tavro_test {
namespace {

// Each command goes through the spreadsheet half with 10000 as its wait, inside serve, and the
// test checks the Outcome it returns.
class CommandTest : public StartedAppTest {
 protected:
  sheetlink::Outcome command(std::int16_t type, const std::string& book = "", const std::string& sheet = "") {
    return serve([&] { return sheet_->command(type, book, sheet, 10000); });
  }
};

TEST_F(CommandTest, StartReadsTheSheetNamedByBookAndSheetAndOperates) {
  // Main.DAT holds one word record.
  testsupport::write_file(work("Main.DAT"), sheet_bytes({word(1, "DT", 0, 2)}));
  sheetlink::Outcome outcome = command(sheetlink::kCommandStart, "", "Main");
  ASSERT_TRUE(outcome.answered()) << outcome.message;
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(app_->sheet.counts.words, 1) << "Main.DAT, without a book";
  EXPECT_EQ(app_->sheet_name, "Main");
  EXPECT_EQ(app_->sheet_opened.load(), 1);
  EXPECT_EQ(app_->operating.load(), 1);
  // A start sets all_new, so the first pass publishes every record.
  EXPECT_EQ(app_->collection.all_new.load(), 1);
  EXPECT_EQ(sheet_->status().collecting, 1);

  // With a book, the file name is the book and the sheet joined, and the second start's counts
  // replace those of the first sheet.
  outcome = command(sheetlink::kCommandStart, "DEMO", "Sheet1");
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(app_->sheet.counts.words, 2) << "DEMO_Sheet1.DAT";
  EXPECT_EQ(app_->sheet.counts.bits, 2);
  EXPECT_EQ(app_->sheet.counts.others, 1);
}

TEST_F(CommandTest, AnUnreadableSheetAnswersMinusOneShowsMessage15AndLogsIt) {
  std::string truncated = sheet_bytes({word(1, "DT", 0, 2), word(1, "DT", 1, 3)});
  // Cutting off the last 10 bytes leaves a file shorter than its records need.
  truncated.resize(truncated.size() - 10);
  testsupport::write_file(work("Bad.DAT"), truncated);
  const sheetlink::Outcome outcome = command(sheetlink::kCommandStart, "", "Bad");
  EXPECT_EQ(outcome.code, -1);
  // A failed start leaves the program neither operating nor with a sheet open.
  EXPECT_EQ(app_->operating.load(), 0);
  EXPECT_EQ(app_->sheet_opened.load(), 0);
  EXPECT_EQ(sheet_->message(sheetlink::kChannelError)->text, "The sheet definitions file cannot be read.");
  const std::string log = message_log();
  // The log line names message 15 with its text and ends in [104].
  EXPECT_NE(log.find("App LsExcelSheetRead[15:The sheet definitions file cannot be read.]"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 7), "[104]\r\n");

  // A name that would leave the work folder is no sheet of it.
  testsupport::write_file(layout_.work_folder.parent_path() / "Out.DAT", sheet_bytes({word(1, "DT", 0, 2)}));
  // Out.DAT exists one level up, yet the relative name still gets -1.
  EXPECT_EQ(command(sheetlink::kCommandStart, "", "../Out").code, -1);
}

TEST_F(CommandTest, FormulasAreLoadedAgainOnEveryStartAndAFailureStopsOperation) {
  // The formula file is overwritten with text that is not a formula file, so this first start
  // already fails while loading it.
  testsupport::write_file(work("W_WRDCAL.PLC"), "2.7 not a formula file");
  const sheetlink::Outcome outcome = command(sheetlink::kCommandStart, "DEMO", "Sheet1");
  EXPECT_EQ(outcome.code, -1);
  EXPECT_EQ(app_->operating.load(), 0);
  ASSERT_FALSE(env_.boxes.empty());
  EXPECT_EQ(env_.boxes.back().text, "The operation formula settings cannot be loaded.");
}

TEST_F(CommandTest, StopClearsOperationAndTheLinkChannels) {
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  // Channels 0 and 2 are made to announce so that the stop has something to clear.
  app_->channels[0].announce();
  app_->channels[2].announce();
  EXPECT_EQ(command(sheetlink::kCommandStop).code, 0);
  EXPECT_EQ(app_->operating.load(), 0);
  // The stop leaves every channel idle, not only the two that announced.
  for (const auto& channel : app_->channels) EXPECT_TRUE(channel.idle());
  EXPECT_EQ(sheet_->status().collecting, 0);
}

TEST_F(CommandTest, CommandsThatDoNothingYetOrAtAll) {
  EXPECT_EQ(command(sheetlink::kCommandReload).code, -1) << "nothing reloaded yet";
  // An unknown command type 7 is answered with 0.
  EXPECT_EQ(command(7).code, 0);
  app_->collection.all_new = 0;
  // Publish-all sets all_new again, so the next pass hands over every record.
  EXPECT_EQ(command(sheetlink::kCommandPublishAll).code, 0);
  EXPECT_EQ(app_->collection.all_new.load(), 1);
}

TEST_F(CommandTest, ReadingAgainWhileCollectingArmsTheStopAndAFileOnlySheetIsComplete) {
  auto file_request = sheet_record(record::kFileRequest, 1, "01", 0, 9);
  // The sheet holds only a file request and no records to collect.
  testsupport::write_file(work("Files.DAT"), sheet_bytes({file_request}));
  EXPECT_EQ(command(sheetlink::kCommandRereadCollecting, "", "Files").code, 0);
  // With nothing to collect, the pass counts as complete at once and a stop is armed.
  EXPECT_EQ(app_->collection.pass_complete.load(), 1);
  EXPECT_EQ(app_->collect_state().stop_pending, 1);

  // A sheet that has records resets pass_complete and sets all_new.
  EXPECT_EQ(command(sheetlink::kCommandRereadCollecting, "DEMO", "Sheet1").code, 0);
  EXPECT_EQ(app_->collection.pass_complete.load(), 0);
  EXPECT_EQ(app_->collection.all_new.load(), 1);

  // A missing sheet answers -1 and hands over a stopped link state.
  EXPECT_EQ(command(sheetlink::kCommandRereadCollecting, "", "Missing").code, -1);
  EXPECT_EQ(sheet_->take_link_state(), sheetlink::kLinkCollectionStopped);
}

TEST_F(CommandTest, RereadingHandsTheSheetsFileRequestsOverPacked) {
  // Two definitions; only the second names a user file with records: it
  // goes first in the table, and the count says one.
  auto unnamed = sheet_record(record::kFileRequest, 2, "01", 0, 8);
  auto demo = sheet_record(record::kFileRequestVariant, 1, "01", 0, 9);
  testsupport::write_file(work("Files.DAT"), sheet_bytes({unnamed, demo}));
  // The reread hands the packed requests over on the file channel, which then announces them.
  EXPECT_EQ(command(sheetlink::kCommandReread, "", "Files").code, 0);
  const std::vector<sheetlink::FileRequest> requests = sheet_->take_file_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_STREQ(requests[0].file_name, "DEMO.1");
  EXPECT_EQ(requests[0].variant, 1);
  EXPECT_EQ(requests[0].event_number, 100) << "the user file's record quantity";
  EXPECT_EQ(app_->channels[tavro::kFileChannel].state.load(), 1);
}

TEST_F(CommandTest, CloseWhileOperatingAsksAndCancelKeepsTheProgramRunning) {
  ASSERT_EQ(command(sheetlink::kCommandStart, "DEMO", "Sheet1").code, 0);
  // The question is answered with cancel.
  env_.answer_ok = false;
  // Cancel answers 1 and leaves the loop, the operation and the worker running.
  EXPECT_EQ(command(sheetlink::kCommandClose).code, 1);
  ASSERT_EQ(env_.questions.size(), 1u);
  EXPECT_EQ(env_.questions[0].text, "TAVRO is operating. Do you want to close it?");
  EXPECT_EQ(env_.questions[0].caption, "TAVRO");
  EXPECT_EQ(app_->stop_loop, 0);
  EXPECT_EQ(app_->operating.load(), 1);
  EXPECT_FALSE(app_->worker_held());

  // When the question is answered with OK, the close ends the loop and the operation, and the
  // spreadsheet side no longer sees the main program.
  env_.answer_ok = true;
  const sheetlink::Outcome closed = command(sheetlink::kCommandClose);
  ASSERT_TRUE(closed.answered()) << closed.message;
  EXPECT_EQ(closed.code, 0);
  EXPECT_EQ(app_->stop_loop, 1);
  EXPECT_EQ(app_->operating.load(), 0);
  EXPECT_FALSE(sheet_->status().main_program);
}

TEST_F(CommandTest, AStopReportThatIsNeverTakenIsGivenUpAndLogged) {
  // A stopped state is put on the link, and nothing takes it.
  SheetSetLinkState(sheetlink::kLinkCollectionStopped);
  // The wait gives up, returns false and logs code 292 under the caller's name, with a line ending
  // in [114].
  EXPECT_FALSE(app_->WaitLinkStateTaken("Test WaitLinkStateTaken"));
  const std::string log = message_log();
  EXPECT_NE(log.find("Test WaitLinkStateTaken[292:"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 7), "[114]\r\n");
  // Once the state is taken, the same wait returns true.
  sheet_->take_link_state();
  EXPECT_TRUE(app_->WaitLinkStateTaken("Test WaitLinkStateTaken"));
}

}  // namespace
}  // namespace tavro_test
