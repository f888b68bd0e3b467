// The command template against the stand-in manager: task check, station
// texts, single frames, and multi-part exchanges with the transaction lock,
// the next-part request and the cancel word.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "command_fixture.h"
#include "commands/command_template.h"
#include "records/handles.h"
#include "plclink/plclink.h"
#include "platform/sync.h"
#include "records/shared_blocks.h"
#include "transport/transaction_lock.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;
using plclink_test::task_mutex_free;
using testsupport::ScriptRule;

TEST(StationText, NamesStationsAsFramesDo) {
  struct Case {
    int station;
    StationNames names;
    const char* text;
  };
  const Case cases[] = {
      {0, StationNames::plain, "EE"},         {1, StationNames::plain, "01"},
      {64, StationNames::plain, "64"},        {170, StationNames::plain, "170"},
      {255, StationNames::plain, "255"},      {0, StationNames::with_broadcast, "EE"},
      {170, StationNames::with_broadcast, "AA"}, {255, StationNames::with_broadcast, "FF"},
      {7, StationNames::with_broadcast, "07"},
      {170, StationNames::with_unit, "AA"},      {255, StationNames::with_unit, "255"},
      {0, StationNames::with_unit, "EE"},        {1000, StationNames::unit_at_1000, "AA"},
      {170, StationNames::unit_at_1000, "170"},  {0, StationNames::unit_at_1000, "EE"},
      {1000, StationNames::plain, "1000"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(station_text(c.station, c.names).c_str(), c.text) << c.station;
  }
}

class CommandTemplateTest : public ScriptedManagerTest {};

TEST_F(CommandTemplateTest, TaskNotOpenSendsNothing) {
  start({});
  // A task number of 0 is what TearDown treats as no open task, and the copy at 300 has no
  // manager, so both copies must be turned away with kErrTaskNotOpen.
  OpenRecord closed = record_;
  closed.task_number = 0;
  OpenRecord unknown = record_;
  unknown.task_number = 300;  // no manager recorded for it
  // The builder only records that it ran, so built staying false shows the refusal comes before
  // any frame is formatted; QorRCCb is refused with the same code.
  for (OpenRecord* open : {&closed, &unknown}) {
    bool built = false;
    EXPECT_EQ(run_single_frame(
                  *open, 1,
                  [&](TaskCommand& command) {
                    built = true;
                    return command.format_frame("%%01#RT");
                  },
                  [](TaskCommand& command) { return command.classify_reply(); }),
              kErrTaskNotOpen);
    EXPECT_FALSE(built);
    std::int16_t bits[4] = {};
    EXPECT_EQ(QorRCCb(open, 1, kDeviceX, 0, 4, bits), kErrTaskNotOpen);
  }
  // frames() leaves out the open and close requests, so the open done by start() does not count
  // and the log must hold no text request at all.
  EXPECT_TRUE(frames().empty());
}

TEST_F(CommandTemplateTest, SingleFrameCarriesTheTaskAndReleasesItsMutex) {
  // A rule matches a piece of the frame text, so "#RM" also serves "%02#RMR"; its empty reply with
  // kErrCheckCode makes the send itself fail with that code.
  start({{"10", "#RT", "$RT0512**\r", 0}, {"10", "#RM", "", kErrCheckCode}});
  // The name is longer than the request field holds; the decoder below expects only its first 15
  // characters to reach request().unit_name, together with unit_word.
  std::snprintf(record_.unit_name, sizeof record_.unit_name, "%s", "192.168.100.200:9");
  record_.unit_word = 9094;
  auto classify = [](TaskCommand& command) { return command.classify_reply(); };

  std::string reply;
  EXPECT_EQ(run_single_frame(
                record_, 0,
                [](TaskCommand& command) {
                  return command.format_frame("%%%s#RT", station_text(0).c_str());
                },
                [&](TaskCommand& command) {
                  const int result = command.classify_reply();
                  // data() is the reply as the manager stored it, with "**" and CR included.
                  reply = command.data();
                  EXPECT_EQ(command.request().unit_word, 9094);
                  EXPECT_STREQ(command.request().unit_name, "192.168.100.200") << "15 characters";
                  return result;
                }),
            kOk);
  EXPECT_EQ(reply, "$RT0512**\r");
  // A failed send is returned as it is and no reply is read.
  EXPECT_EQ(run_single_frame(
                record_, 2, [](TaskCommand& command) { return command.format_frame("%%02#RMR"); },
                [](TaskCommand&) -> int { ADD_FAILURE() << "reply read after a failed send"; return 0; }),
            kErrCheckCode);
  // A builder that returns false ends the command with kErrBadArgument and sends nothing, which is
  // why the log ends with two frames.
  EXPECT_EQ(run_single_frame(
                record_, 3, [](TaskCommand&) { return false; }, classify),
            kErrBadArgument);

  const auto sent = frames();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].kind, REQ_TEXT);
  EXPECT_EQ(sent[0].task, record_.task_number);
  // The logged station is the number passed to run_single_frame, 0 here, while the frame text
  // names it "EE".
  EXPECT_EQ(sent[0].station, 0);
  EXPECT_EQ(sent[0].text, "%EE#RT");
  EXPECT_EQ(sent[1].station, 2);
  EXPECT_EQ(sent[1].text, "%02#RMR");
  // The mutex must be free after all three calls, including the failed send and the refused build.
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

// One multi-part read as the command families run it: the lock, the first
// frame, each part decoded, the further parts fetched.
struct Exchange {
  int result = 0;
  std::string data;
  // Set only by the clear callback that fetch_further_parts runs when the exchange is stopped.
  bool cleared = false;
  // Starts true and is ANDed once per decoded part, so one part decoded without the transaction
  // lock makes it false.
  bool locked_while_decoding = true;
};

Exchange read_in_parts(OpenRecord& open, int station, int cancel_before, int cancel_after_first,
                       char start) {
  Exchange exchange;
  auto failed = [](int code) {
    Exchange failure;
    failure.result = code;
    return failure;
  };
  // Set before the command exists; station 7's case shows that a nonzero word set here keeps
  // further parts from being fetched, even when it becomes 1 later.
  open.cancel = static_cast<std::int16_t>(cancel_before);
  TaskCommand command(open);
  if (command.status() != kOk) return failed(command.status());
  command.new_request(station);
  command.format_frame("%c%s#RDD0000000002", start, station_text(station).c_str());
  // The lock is taken before the first send, so the first part and every further part are read
  // under it; a failure returns an Exchange with only its result set.
  if (const int locked = command.lock_transaction(); locked != kOk) return failed(locked);
  if (command.send(REQ_TEXT, 0) != kOk) return failed(command.result());
  // A first part starts with "$" and the three-character head "$RD", which part_data skips; later
  // parts start with data. For "$RD0100AB&\r" the decoded data is "0100".
  auto decode = [&](std::string_view part) {
    exchange.locked_while_decoding &=
        task_holds_transaction_lock(open.task_number, open.manager_index);
    exchange.data += part_data(part, part.front() == '$' ? 3 : 0);
    return kOk;
  };
  take_part(command, decode);
  // Written only after the first part, so fetch_further_parts sees this cancel word when it
  // decides whether to ask for more.
  if (cancel_after_first != 0) open.cancel = static_cast<std::int16_t>(cancel_after_first);
  // The start character is passed on, so the next-part requests use the same frame form, "%" or
  // "<".
  exchange.result = fetch_further_parts(command, station, decode, [&] {
    exchange.data.clear();
    exchange.cleared = true;
  }, start);
  return exchange;
}

// A part whose text ends with "&" before CR announces another part, and one ending with "**"
// closes the answer. An error reply such as "!41" makes the exchange return -41 and keep what
// earlier parts decoded.
TEST_F(CommandTemplateTest, MultiPartAnswersAreFetchedUnderTheLockAndCanBeStopped) {
  start({
      {"10", "%01#RDD", "$RD0100AB&\r", 0},
      {"10", "%01&", "0200CD&\r", 0},
      {"10", "%01&", "0300**\r", 0},
      {"10", "%02#RDD", "$RD0100AB&\r", 0},
      {"10", "%02&", "!41**\r", 0},
      {"10", "%03#RDD", "$RD0100AB&\r", 0},
      {"10", "%04#RDD", "$RD0100AB&\r", 0},
      {"10", "%05#RDD", "$RD0100**\r", 0},
      {"10", "%06#RDD", "!A3**\r", 0},
      {"10", "%07#RDD", "$RD0100AB&\r", 0},
      {"10", "%EE#RDD", "$RD0100AB&\r", 0},
      {"10", "%EE&", "0200**\r", 0},
      {"10", "<08#RDD", "$RD0100AB&\r", 0},
      {"10", "<08&", "0200**\r", 0},
  });
  struct Case {
    int station;
    char start;
    int cancel_before;
    int cancel_after_first;
    int result;
    const char* data;
    bool cleared;
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      {1, kStartNormal, 0, 0, kOk, "010002000300", false, {"%01#RDD0000000002", "%01&", "%01&"}},
      {2, kStartNormal, 0, 0, -41, "0100", false, {"%02#RDD0000000002", "%02&"}},
      // Stopped by the user: the station's answer is ended with a command
      // of its own, the output is cleared.
      {3, kStartNormal, 0, 1, kMoreFrames, "", true, {"%03#RDD0000000002", "%03#RCCR00000000"}},
      // A cancel word that is neither 0 nor 1 fetches nothing more.
      {4, kStartNormal, 0, 2, kMoreFrames, "0100", false, {"%04#RDD0000000002"}},
      // Nor does one that was set before the command began.
      {7, kStartNormal, 1, 1, kMoreFrames, "0100", false, {"%07#RDD0000000002"}},
      {5, kStartNormal, 0, 0, kOk, "0100", false, {"%05#RDD0000000002"}},
      {6, kStartNormal, 0, 0, -163, "", false, {"%06#RDD0000000002"}},
      {0, kStartNormal, 0, 0, kOk, "01000200", false, {"%EE#RDD0000000002", "%EE&"}},
      // A long-frame exchange asks for its next parts in long frames.
      {8, kStartLong, 0, 0, kOk, "01000200", false, {"<08#RDD0000000002", "<08&"}},
  };
  // seen counts the frames that earlier cases logged, so each case compares only the frames it
  // added.
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("station " + std::to_string(c.station));
    const Exchange exchange =
        read_in_parts(record_, c.station, c.cancel_before, c.cancel_after_first, c.start);
    EXPECT_EQ(exchange.result, c.result);
    EXPECT_EQ(exchange.data, c.data);
    EXPECT_EQ(exchange.cleared, c.cleared);
    EXPECT_TRUE(exchange.locked_while_decoding);
    const auto texts = frame_texts();
    ASSERT_GE(texts.size(), seen + c.frames.size());
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(seen), texts.end()),
              c.frames);
    seen = texts.size();
    // Whether the case succeeds, fails or is stopped, the transaction lock must be given back and
    // lock_event reset to 0.
    EXPECT_FALSE(task_holds_transaction_lock(record_.task_number, kManager))
        << "the lock is given back";
    EXPECT_EQ(record_.lock_event, 0u);
  }
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

TEST_F(CommandTemplateTest, CommandsInsideAnExchangeNestTheLockAndTheMutex) {
  // The outer command holds the lock while QorAbort runs and sends its own frame, and QorAbort
  // must still return kOk. Afterwards the lock stays held until the outer command releases it.
  start({{"10", "#RCC", "$RC0000**\r", 0}});
  TaskCommand outer(record_);
  ASSERT_EQ(outer.status(), kOk);
  ASSERT_EQ(outer.lock_transaction(), kOk);
  // QorAbort runs a command of its own while the exchange holds both.
  EXPECT_EQ(QorAbort(&record_, 7), kOk);
  EXPECT_TRUE(task_holds_transaction_lock(record_.task_number, kManager));
  outer.unlock_transaction();
  EXPECT_FALSE(task_holds_transaction_lock(record_.task_number, kManager));
  EXPECT_EQ(frame_texts(), std::vector<std::string>{"%07#RCCR00000000"});
}

}  // namespace
