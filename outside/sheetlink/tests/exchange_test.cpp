// The spreadsheet side and the main program as two processes: sheetctl in
// this process, the stand-in main program (or a main program that answers
// nothing) in another.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "platform/event_loop.h"
#include "sheetlink/sheetlink.h"
#include "test_support.h"

namespace {

using namespace sheetlink;
using sheetlink_test::contains;
using sheetlink_test::field;
using sheetlink_test::run_client;
using sheetlink_test::StandIn;
using testsupport::Child;
using testsupport::Pipe;

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sheetlink_test::fresh_state();
    sheetlink_test::write_work_folder(std::nullopt);
  }
  void TearDown() override { detail::State::close_for_tests(); }

  std::unique_ptr<StandIn> start_stand_in() {
    auto stand_in = StandIn::start();
    EXPECT_TRUE(stand_in) << "the stand-in main program did not come up";
    return stand_in;
  }
};

TEST_F(ExchangeTest, ARequestReachesTheMainProgramAndItsResultComesBack) {
  auto main = start_stand_in();
  ASSERT_TRUE(main);
  auto run = run_client({"request", "2", "1", "DT100", "--value", "21", "--cell", "3,4", "--definition", "7"});
  EXPECT_EQ(run.code, sheetctl::kExitSuccess) << run.err;
  EXPECT_TRUE(contains(run.out, "answered 0"));
  EXPECT_TRUE(contains(run.out, "result value 42 text \"DT100 温度\" colour 3 background -1")) << run.out;
  EXPECT_TRUE(main->logged("1125 single kind 2 station 1 device DT100 form 0 operation 0 value 21 text  cell 3,4 "
                           "definition 7"))
      << main->log();

  run = run_client({"request", "3", "2", "DT200", "--form", "2", "--text", "日本"});
  EXPECT_EQ(run.code, sheetctl::kExitSuccess) << run.err;
  EXPECT_TRUE(main->logged("single kind 3 station 2 device DT200 form 2 operation 0 value 0 text 日本")) << main->log();

  run = run_client({"request", "1", "255", "R10F", "--form", "1", "--operation", "1"});
  EXPECT_EQ(run.code, sheetctl::kExitSuccess) << run.err;
  EXPECT_TRUE(contains(run.out, "no result")) << "a request for all stations is answered without a result";
}

TEST_F(ExchangeTest, ABatchFromAFileIsFetchedItemByItem) {
  auto main = start_stand_in();
  ASSERT_TRUE(main);
  const auto file = testsupport::make_temp_dir("batch") / "requests.txt";
  testsupport::write_file(file,
                          "# set R100, write DT0, switch V12 on\r\n"
                          "1 1 R100 --form 1 --operation 1\r\n"
                          "\r\n"
                          "2 1 DT0 --form 2 --value 70000\n"
                          "1 0 V12 --operation 1\n");
  const auto run = run_client({"batch", file.string()});
  EXPECT_EQ(run.code, sheetctl::kExitSuccess) << run.err;
  EXPECT_TRUE(contains(run.out, "batch of 3 requests"));
  EXPECT_TRUE(main->logged("1124 batch 1/3 kind 1 station 1 device R100 form 1 operation 1")) << main->log();
  EXPECT_TRUE(main->logged("batch 2/3 kind 2 station 1 device DT0 form 2 operation 0 value 70000"));
  EXPECT_TRUE(main->logged("batch 3/3 kind 1 station 0 device V12 form 0 operation 1"));
}

TEST_F(ExchangeTest, ACommandCarriesBookAndSheetAndItsAnswerDecidesTheExitCode) {
  auto main = start_stand_in();
  ASSERT_TRUE(main);
  struct Case {
    std::vector<std::string> args;
    std::string logged;
    int exit;
    int collecting;
  };
  const std::vector<Case> cases = {
      {{"command", "1", "--book", "Plant", "--sheet", "Main"}, "command 1 book \"Plant\" sheet \"Main\"",
       sheetctl::kExitSuccess, 1},
      {{"command", "2", "--sheet", "日報"}, "command 2 book \"\" sheet \"日報\"", sheetctl::kExitSuccess, 1},
      {{"command", "10", "--sheet", "Missing"}, "command 10 book \"\" sheet \"Missing\"", sheetctl::kExitRefused, 0},
      {{"command", "1", "--sheet", "Main"}, "command 1 book \"\" sheet \"Main\"", sheetctl::kExitSuccess, 1},
      {{"command", "99"}, "command 99", sheetctl::kExitSuccess, 0},
  };
  for (const Case& c : cases) {
    const auto run = run_client(c.args);
    EXPECT_EQ(run.code, c.exit) << c.logged << "\n" << run.out << run.err;
    EXPECT_TRUE(main->logged("1126 " + c.logged)) << main->log();
    EXPECT_EQ(main->control(stand_in::kCollecting), c.collecting) << c.logged;
  }
  const auto refused = run_client({"command", "10", "--sheet", "Missing"});
  EXPECT_TRUE(contains(refused.out, "answered -1"));

  const auto close = run_client({"command", "11"});
  EXPECT_EQ(close.code, sheetctl::kExitSuccess) << close.err;
  EXPECT_EQ(main->process().wait(10000), 0) << "the close command ends the main program";
  EXPECT_EQ(run_client({"status"}).out.find("main program: none"), 0u);
}

TEST_F(ExchangeTest, EventsGoBothWays) {
  auto main = start_stand_in();
  ASSERT_TRUE(main);
  auto run = run_client({"event", "V12", "1"});
  EXPECT_EQ(run.code, sheetctl::kExitSuccess) << run.err;
  EXPECT_EQ(run.out, "V12 1\n");
  EXPECT_EQ(main->control(stand_in::kGetEvent, 18), 1) << "the main program sees the event the sheet set";

  ASSERT_EQ(main->control(stand_in::kSetEvent, 1599, 1), kOk);
  ASSERT_EQ(main->control(stand_in::kSetEvent, 18, 0), kOk);
  run = run_client({"event", "1599"});
  EXPECT_EQ(run.out, "V99F 1\n");
  run = run_client({"events"});
  EXPECT_EQ(run.out, "events on: V99F\n");
}

TEST_F(ExchangeTest, CollectCyclicStationCheckAndMailResetReachTheMainProgram) {
  auto main = start_stand_in();
  ASSERT_TRUE(main);
  struct Case {
    std::vector<std::string> args;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {{"collect", "off"}, "1131 collect-stop"},
      {{"collect", "on"}, "1130 collect-start"},
      {{"cyclic", "7", "1", "3600"}, "1140 cyclic 7 1 3600"},
      {{"station-check"}, "1141 station-check"},
      {{"mail-reset", "4", "/books/plant.xls", "/tmp/cells4.txt"}, "1142 mail-data 4 /books/plant.xls /tmp/cells4.txt"},
  };
  for (const Case& c : cases) {
    const auto run = run_client(c.args);
    EXPECT_EQ(run.code, sheetctl::kExitSuccess) << c.logged << ": " << run.err;
    EXPECT_TRUE(main->logged(c.logged)) << main->log();
  }
}

TEST_F(ExchangeTest, AWmUserStartThatLeavesThePrivateMessagesGivesWayToTheDefaultOnBothSides) {
  // -1008 would put the command on the quit message, 31744 would need a
  // 17th bit; both sides take the default base instead.
  for (const int user_start : {-1008, 31640, 31744}) {
    SCOPED_TRACE(user_start);
    sheetlink_test::fresh_state();
    sheetlink_test::write_work_folder(user_start);
    auto main = start_stand_in();
    ASSERT_TRUE(main);
    EXPECT_TRUE(contains(run_client({"status"}).out, "message base: 1124"));
    auto run = run_client({"command", "3"});
    EXPECT_EQ(run.code, sheetctl::kExitSuccess) << run.err;
    EXPECT_TRUE(main->logged("1126 command 3")) << main->log();
    run = run_client({"request", "2", "1", "DT1", "--value", "1"});
    EXPECT_EQ(run.code, sheetctl::kExitSuccess) << run.err;
    EXPECT_TRUE(main->process().alive());
  }
}

TEST_F(ExchangeTest, WmUserStartMovesEveryMessage) {
  sheetlink_test::write_work_folder(200);
  auto main = start_stand_in();
  ASSERT_TRUE(main);
  EXPECT_EQ(run_client({"request", "2", "1", "DT1", "--value", "1"}).code, sheetctl::kExitSuccess);
  EXPECT_EQ(run_client({"command", "3"}).code, sheetctl::kExitSuccess);
  EXPECT_EQ(run_client({"collect", "on"}).code, sheetctl::kExitSuccess);
  EXPECT_EQ(run_client({"station-check"}).code, sheetctl::kExitSuccess);
  EXPECT_TRUE(main->logged("1225 single"));
  EXPECT_TRUE(main->logged("1226 command 3"));
  EXPECT_TRUE(main->logged("1230 collect-start"));
  EXPECT_TRUE(main->logged("1241 station-check")) << main->log();
  EXPECT_TRUE(contains(run_client({"status"}).out, "message base: 1224"));
}

TEST_F(ExchangeTest, AWatchTakesAndAnswersWhatIsAnnounced) {
  auto main = start_stand_in();
  ASSERT_TRUE(main);
  const auto out = testsupport::make_temp_dir("watch") / "watch.txt";
  platform::StartOptions options;
  options.output_file = out;
  auto watch = platform::Process::start(
      testsupport::built_program("sheetctl"),
      {"watch", "--count", "4", "--mail-book", "/books/plant.xls", "--mail-data", "/tmp/cells.txt"}, options);
  ASSERT_TRUE(watch) << watch.error().message;
  ASSERT_TRUE(testsupport::eventually([&] { return main->control(stand_in::kSubscribers) == 1; }, 10000));

  EXPECT_EQ(main->control(stand_in::kPublishDisplay), 1) << "one subscriber advised";
  ASSERT_TRUE(main->logged("1127 display-taken"));
  EXPECT_EQ(main->control(stand_in::kPublishFiles), 1);
  ASSERT_TRUE(main->logged("1128 file-done"));
  EXPECT_EQ(main->control(stand_in::kPublishMacros), 1);
  ASSERT_TRUE(main->logged("1129 macro-done"));
  EXPECT_EQ(main->control(stand_in::kPublishMail, 6), 1);
  ASSERT_TRUE(main->logged("1142 mail-data 6 /books/plant.xls /tmp/cells.txt")) << main->log();
  EXPECT_EQ(watch->wait(10000), sheetctl::kExitSuccess);

  const std::string text = testsupport::read_file(out);
  for (const char* line : {
           "announced 1\n",
           "display values: 2\n",
           "  cell 3,2 station 1 type 1 format 0 word 100 value 12.5 text \"温度\" colour 0 background -1\n",
           "  cell 4,2 station 1 type 1 format 0 word 101 value 13.5 text \"温度\" colour 0 background -1\n",
           "announced 2\nfile requests: 2\n",
           "  station 1 cell 0,0 file \"LOG2.CSV\" number 2 event 0 value 0 variant 0\n",
           "announced 3\nmacro requests: 3 17\n",
           "announced 4\nmail status: 1\n",
           "  definition 6 cell data 1 all sheets 0 attach book 0 sheet \"Daily\" cells A1:C9\n",
       }) {
    EXPECT_TRUE(contains(text, line)) << line << "---\n" << text;
  }
  std::int16_t state = -1;
  EXPECT_EQ(SheetGetLinkState(&state), kOk);
  EXPECT_EQ(state, kLinkTaken) << "the announcements were taken";
}

TEST_F(ExchangeTest, AWatchWaitsWithItsAnswerWhileAnotherExchangeIsOpenAndItsTimeoutBoundsIt) {
  auto main = start_stand_in();
  ASSERT_TRUE(main);
  // Given, --timeout bounds the wait for an announcement too.
  const auto idle = run_client({"--timeout", "300", "watch"});
  EXPECT_EQ(idle.code, sheetctl::kExitTimedOut) << idle.out << idle.err;
  EXPECT_TRUE(contains(idle.err, "nothing was announced within 300 ms")) << idle.err;
  ASSERT_TRUE(testsupport::eventually([&] { return main->control(stand_in::kSubscribers) == 0; }, 10000));

  const auto out = testsupport::make_temp_dir("watch") / "watch.txt";
  platform::StartOptions options;
  options.output_file = out;
  auto watch = platform::Process::start(testsupport::built_program("sheetctl"),
                                        {"--timeout", "60000", "watch", "--count", "1"}, options);
  ASSERT_TRUE(watch) << watch.error().message;
  ASSERT_TRUE(testsupport::eventually([&] { return main->control(stand_in::kSubscribers) == 1; }, 10000));

  // A request of someone else is open when the announcement comes.
  ASSERT_EQ(main->control(stand_in::kHold, 1), 0);
  auto request = platform::Process::start(testsupport::built_program("sheetctl"),
                                          {"--timeout", "60000", "request", "2", "1", "DT7", "--value", "1"});
  ASSERT_TRUE(request);
  ASSERT_TRUE(main->logged("1125 held"));
  EXPECT_EQ(main->control(stand_in::kPublishDisplay), 1);
  ASSERT_TRUE(testsupport::eventually(
      [&] { return std::filesystem::exists(out) && contains(testsupport::read_file(out), "answer waits: "); },
      10000))
      << (std::filesystem::exists(out) ? testsupport::read_file(out) : "");
  EXPECT_TRUE(watch->alive()) << "a refused answer does not end the watch";

  // Once the request is answered, the announcement is.
  EXPECT_EQ(main->control(stand_in::kHold, 0), 1);
  EXPECT_EQ(request->wait(10000), sheetctl::kExitSuccess);
  EXPECT_TRUE(main->logged("1127 display-taken")) << main->log();
  EXPECT_EQ(watch->wait(10000), sheetctl::kExitSuccess) << testsupport::read_file(out);
  EXPECT_TRUE(contains(testsupport::read_file(out), "answered 0"));
}

// A main program whose loop stands still (a PLC that does not reply) lets
// an answer time out: the watch says so and goes on taking announcements.
TEST_F(ExchangeTest, AWatchGoesOnPastAnAnswerThatTimedOut) {
  auto main = start_stand_in();
  ASSERT_TRUE(main);
  const auto out = testsupport::make_temp_dir("watch") / "watch.txt";
  platform::StartOptions options;
  options.output_file = out;
  auto watch = platform::Process::start(testsupport::built_program("sheetctl"),
                                        {"--timeout", "3000", "watch", "--count", "2"}, options);
  ASSERT_TRUE(watch) << watch.error().message;
  ASSERT_TRUE(testsupport::eventually([&] { return main->control(stand_in::kSubscribers) == 1; }, 10000));
  auto watched = [&] { return std::filesystem::exists(out) ? testsupport::read_file(out) : std::string(); };

  ASSERT_EQ(main->control(stand_in::kHold, 1), 0);
  EXPECT_EQ(main->control(stand_in::kPublishDisplay), 1);
  ASSERT_TRUE(main->logged("1127 held"));
  // The next announcement comes while the first answer waits.
  EXPECT_EQ(main->control(stand_in::kPublishDisplay), 1);
  ASSERT_TRUE(testsupport::eventually([&] { return contains(watched(), "answer not taken (display values)"); },
                                      10000))
      << watched();
  EXPECT_TRUE(contains(watched(), "the main program did not answer in time")) << watched();
  EXPECT_TRUE(watch->alive()) << "a lost answer does not end the watch";

  // The main program's loop moves again: the late answer closes the first
  // exchange, and the second announcement is answered.
  EXPECT_EQ(main->control(stand_in::kHold, 0), 1);
  EXPECT_EQ(watch->wait(10000), sheetctl::kExitTimedOut) << "one answer was lost: " << watched();
  const std::string text = watched();
  EXPECT_NE(text.find("announced 1\n", text.find("answer not taken")), std::string::npos) << text;
  EXPECT_TRUE(contains(text, "answered 0")) << text;
}

// A request refused because another exchange is open (a watch's answer, as
// a rule, which closes within a pass of the main program's loop) is tried
// again a few times, not given up at once, nor waited for without end.
TEST_F(ExchangeTest, ARequestRefusedWhileAnotherIsOpenIsTriedAgainAFewTimes) {
  auto main = start_stand_in();
  ASSERT_TRUE(main);
  ASSERT_EQ(main->control(stand_in::kHold, 1), 0);
  auto open = platform::Process::start(testsupport::built_program("sheetctl"),
                                       {"--timeout", "60000", "request", "2", "1", "DT7", "--value", "1"});
  ASSERT_TRUE(open);
  ASSERT_TRUE(main->logged("1125 held"));

  // sheetctl in a process of its own, its error output in a file.
  const auto folder = testsupport::make_temp_dir("busy");
  auto client = [](const std::vector<std::string>& args, const std::filesystem::path& err_file) {
    return [=] {
      std::ostringstream out;
      std::ofstream err(err_file);
      return sheetctl::run(args, out, err);
    };
  };
  const auto said = [](const std::filesystem::path& file) {
    return std::filesystem::exists(file) ? testsupport::read_file(file) : std::string();
  };

  // Still open after the tries: refused, well before the time-out.
  Child refused(client({"--timeout", "60000", "request", "2", "1", "DT8", "--value", "2"}, folder / "refused.txt"));
  EXPECT_EQ(refused.wait(30000), sheetctl::kExitRefused);
  EXPECT_TRUE(contains(said(folder / "refused.txt"), "another request is still open")) << said(folder / "refused.txt");
  EXPECT_TRUE(contains(said(folder / "refused.txt"), "tried 8 times")) << said(folder / "refused.txt");

  // Closed while it tries again: carried out.
  Child later(client({"--timeout", "60000", "command", "3"}, folder / "later.txt"));
  ASSERT_TRUE(testsupport::eventually([&] { return contains(said(folder / "later.txt"), "trying again"); }, 10000));
  EXPECT_EQ(main->control(stand_in::kHold, 0), 1);
  EXPECT_EQ(open->wait(10000), sheetctl::kExitSuccess);
  EXPECT_EQ(later.wait(10000), sheetctl::kExitSuccess) << said(folder / "later.txt");
  EXPECT_TRUE(main->logged("1126 command 3")) << main->log();
  EXPECT_FALSE(contains(main->log(), "DT8")) << "the refused request was never posted";
}

TEST_F(ExchangeTest, AMessageIsReadAndAcknowledged) {
  auto main = start_stand_in();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->control(stand_in::kShow, kChannelModem, kShowWithCancel), kShownWithoutWindow);
  EXPECT_EQ(main->control(stand_in::kShow, kChannelError, kShowTextOnly), kShownWithoutWindow);
  auto run = run_client({"messages"});
  EXPECT_EQ(run.code, sheetctl::kExitSuccess);
  EXPECT_TRUE(contains(run.out, "channel 0 (message): window no, closed, button -, text \"\"\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "channel 1 (error): window no, shown, text \"局 3 応答なし\"\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "channel 3 (modem): window no, shown, button Cancel, text \"局 3 応答なし\"\n"))
      << run.out;
  EXPECT_EQ(main->control(stand_in::kModemCancel), 0);

  run = run_client({"messages", "--ack", "3"});
  EXPECT_EQ(run.code, sheetctl::kExitSuccess);
  EXPECT_TRUE(contains(run.out, "button Cancel (pressed)"));
  EXPECT_NE(main->control(stand_in::kModemCancel), 0) << "the user cancelled";
  EXPECT_EQ(main->control(stand_in::kModemCancel), 0) << "once";
}

TEST_F(ExchangeTest, WithoutAMainProgramTheClientSaysSoAtOnce) {
  struct Case {
    std::vector<std::string> args;
    int exit;
  };
  const std::vector<Case> cases = {
      {{"request", "2", "1", "DT1", "--value", "1"}, sheetctl::kExitNoMainProgram},
      {{"command", "1", "--sheet", "Main"}, sheetctl::kExitNoMainProgram},
      {{"collect", "on"}, sheetctl::kExitNoMainProgram},
      {{"watch"}, sheetctl::kExitNoMainProgram},
      {{"event", "V77", "1"}, sheetctl::kExitNoMainProgram},
      {{"event", "V77"}, sheetctl::kExitNoMainProgram},
      {{"events"}, sheetctl::kExitNoMainProgram},
      {{"status"}, sheetctl::kExitSuccess},
      {{"request", "2", "1", "DTXY1"}, sheetctl::kExitBadInput},
      {{"--help"}, sheetctl::kExitSuccess},
  };
  for (const Case& c : cases) {
    // The program itself, for its exit codes.
    auto p = platform::Process::start(testsupport::built_program("sheetctl"), c.args);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->wait(10000), c.exit) << c.args[0];
  }
  // A main window that is registered but has gone counts as none.
  auto token = platform::LivenessToken::create().value();
  ASSERT_EQ(SheetSetMainWindow(token->id()), kOk);
  token.reset();
  const auto run = run_client({"station-check"});
  EXPECT_EQ(run.code, sheetctl::kExitNoMainProgram);
  EXPECT_TRUE(contains(run.err, "no main program")) << run.err;
  // An event set then would be lost with sheetctl: it is refused and says why.
  const auto event = run_client({"event", "V77", "1"});
  EXPECT_EQ(event.code, sheetctl::kExitNoMainProgram);
  EXPECT_EQ(event.out, "");
  EXPECT_TRUE(contains(event.err, "the main program has ended")) << event.err;
}

TEST_F(ExchangeTest, APostTheMainProgramCannotTakeIsReportedAndTheExchangeClosed) {
  // A live window that receives no messages.
  auto token = platform::LivenessToken::create().value();
  ASSERT_EQ(SheetSetMainWindow(token->id()), kOk);
  auto run = run_client({"request", "2", "1", "DT1", "--value", "1"});
  EXPECT_EQ(run.code, sheetctl::kExitTimedOut) << run.err;
  EXPECT_TRUE(contains(run.err, "did not take")) << run.err;
  EXPECT_TRUE(contains(run_client({"status"}).out, "open exchange: no"));
}

// A main program in a child process: registers a frame whose messages go
// to `serve` (with the frame's loop, to end it), says so on `ready` and runs
// until its loop ends.
int main_program(Pipe& ready,
                 const std::function<void(const platform::IncomingMessage&, platform::EventLoop&)>& serve) {
  detail::State::leave_inherited_for_tests();
  platform::EventLoop loop;
  auto frame = platform::Endpoint::publish({}, {}, loop, [&](const platform::IncomingMessage& m) {
    serve(m, loop);
    return 0;
  });
  if (!frame || SheetSetMainWindow((*frame)->id()) != kOk) return 10;
  ready.send();
  loop.run();
  return 0;
}

// A main program that takes the posts but answers nothing; a post of a
// single request ends it when `die_on_request` is set.
int silent_main(Pipe& ready, bool die_on_request) {
  return main_program(ready, [&](const platform::IncomingMessage& m, platform::EventLoop&) {
    if (die_on_request && m.message == 1125) std::_Exit(9);
  });
}

TEST_F(ExchangeTest, AnUnansweredRequestTimesOutAndKeepsNoOneOut) {
  Pipe ready;
  Child main([&] { return silent_main(ready, false); });
  ASSERT_TRUE(ready.receive(10000));
  auto run = run_client({"--timeout", "200", "request", "2", "1", "DT1", "--value", "1"});
  EXPECT_EQ(run.code, sheetctl::kExitTimedOut) << run.err;
  EXPECT_TRUE(contains(run_client({"status"}).out, "open exchange: no")) << "no one waits for it any more";
  run = run_client({"--timeout", "200", "command", "1", "--sheet", "Main"});
  EXPECT_EQ(run.code, sheetctl::kExitTimedOut) << "posted at once, and not answered either: " << run.err;
  EXPECT_FALSE(contains(run.err, "another request is still open")) << run.err;
  main.kill();
  main.wait();
}

// A main program that takes its messages in but serves them only when a
// test asks: kControlBase + 1 serves a single request (fetch, put the value
// it fetched as the result, answer 5), kControlBase + 2 a command (fetch,
// answer 0), kControlBase + 3 only fetches a request, kControlBase + 4 only
// answers (7), as it answers a kind it serves without a fetch, and
// kControlBase + 5 fetches the command from a thread of its own, as a main
// program looks at what came in while its loop is busy.
int late_main(Pipe& ready) {
  return main_program(ready, [](const platform::IncomingMessage& m, platform::EventLoop&) {
    SheetRequest request{};
    SheetValue value{};
    SheetExtra extra{};
    SheetCommandRecord record{};
    switch (m.message) {
      case stand_in::kControlBase + 1:
        SheetGetRequest(&request, &value, &extra);
        SheetPutResult(&value);
        SheetAck(5);
        break;
      case stand_in::kControlBase + 2:
        SheetGetCommand(&record, nullptr, nullptr);
        SheetAck(0);
        break;
      case stand_in::kControlBase + 3: SheetGetRequest(&request, &value, &extra); break;
      case stand_in::kControlBase + 4: SheetAck(7); break;
      case stand_in::kControlBase + 5:
        std::thread([&] { SheetGetCommand(&record, nullptr, nullptr); }).join();
        break;
      default: break;
    }
  });
}

detail::Exchange open_exchange() {
  detail::Exchange e{};
  detail::with_area([&](detail::SharedArea& area) {
    e = area.exchange;
    return kOk;
  });
  return e;
}

// An exchange whose requester gave up keeps no one out: the next one is
// posted at once, whether or not the main program took the first up, and
// what the main program answers late for the first is not taken for the
// next one's answer. Only a second exchange of the kinds answered without
// a fetch waits while the first such answer is still owed: the two answers
// could not be told apart.
TEST_F(ExchangeTest, AnExchangeWhoseRequesterGaveUpKeepsNoOneOutAndItsLateAnswerIsNotTheNextOnes) {
  using Args = std::vector<std::string>;
  constexpr std::uint32_t kFetchRequest = stand_in::kControlBase + 3;
  constexpr std::uint32_t kServeRequest = stand_in::kControlBase + 1;
  constexpr std::uint32_t kServeCommand = stand_in::kControlBase + 2;
  constexpr std::uint32_t kAnswerOnly = stand_in::kControlBase + 4;
  constexpr std::uint32_t kLookElsewhere = stand_in::kControlBase + 5;
  struct Case {
    const char* name;
    Args given_up;                     // run with a short time-out, unanswered
    std::vector<std::uint32_t> taken;  // what the main program did with it then
    Args refused_meanwhile;            // refused while its answer is owed
    Args next;                         // posted at once
    std::int32_t next_offset;
    std::vector<std::uint32_t> late;   // served after, leaving the next one open
    std::uint32_t serve;               // serves the next one
    const char* answered;
  };
  const Case cases[] = {
      {"a request taken up, answered late from the serving thread after another thread looked at the next command",
       {"request", "2", "1", "DT1", "--value", "1"}, {kFetchRequest}, {}, {"command", "1", "--sheet", "Main"},
       kCommand, {kLookElsewhere, kAnswerOnly}, kServeCommand, "answered 0\n"},
      {"a request not taken up, whose message, served late, takes up the next request and answers it",
       {"request", "2", "1", "DT1", "--value", "1"}, {}, {}, {"request", "2", "1", "DT2", "--value", "2"},
       kSingleRequest, {}, kServeRequest, "answered 5\nresult value 2 "},
      {"a request not taken up, whose message, served late, finds a command open",
       {"request", "2", "1", "DT1", "--value", "1"}, {}, {}, {"command", "1", "--sheet", "Main"}, kCommand,
       {kServeRequest}, kServeCommand, "answered 0\n"},
      {"a station check, whose answer comes without a fetch",
       {"station-check"}, {}, {"--timeout", "300", "station-check"}, {"request", "2", "1", "DT2", "--value", "2"},
       kSingleRequest, {kAnswerOnly}, kServeRequest, "answered 5\nresult value 2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe ready;
    Child main([&] { return late_main(ready); });
    ASSERT_TRUE(ready.receive(10000));
    const auto window = Spreadsheet::open()->status().main_window;
    auto control = [&](std::uint32_t message) { ASSERT_TRUE(platform::send_message(window, message, 0, 0, 10000)); };

    Args given_up = {"--timeout", "200"};
    given_up.insert(given_up.end(), c.given_up.begin(), c.given_up.end());
    const auto gave_up = run_client(given_up);
    ASSERT_EQ(gave_up.code, sheetctl::kExitTimedOut) << gave_up.err;
    const std::uint32_t first = field(open_exchange().sequence);
    for (std::uint32_t message : c.taken) control(message);
    if (!c.refused_meanwhile.empty()) {
      const auto refused = run_client(c.refused_meanwhile);
      EXPECT_EQ(refused.code, sheetctl::kExitRefused) << refused.out << refused.err;
      EXPECT_TRUE(contains(refused.err, "another request is still open")) << refused.err;
    }

    const auto out = testsupport::make_temp_dir("next") / "next.txt";
    platform::StartOptions options;
    options.output_file = out;
    Args next = {"--timeout", "60000"};
    next.insert(next.end(), c.next.begin(), c.next.end());
    auto client = platform::Process::start(testsupport::built_program("sheetctl"), next, options);
    ASSERT_TRUE(client) << client.error().message;
    auto posted = [&] {
      const detail::Exchange e = open_exchange();
      return field(e.sequence) != first && field(e.posted) == 1 && field(e.state) == detail::kExchangePending;
    };
    ASSERT_TRUE(testsupport::eventually([&] { return posted() || !client->alive(); }, 10000));
    ASSERT_TRUE(posted()) << "the next exchange was not posted: " << testsupport::read_file(out);
    EXPECT_EQ(field(open_exchange().offset), c.next_offset);

    for (std::uint32_t message : c.late) {
      control(message);
      EXPECT_EQ(field(open_exchange().state), detail::kExchangePending) << "a late answer closed the next exchange";
    }
    EXPECT_TRUE(client->alive());
    control(c.serve);
    client->wait(10000);
    EXPECT_TRUE(contains(testsupport::read_file(out), c.answered)) << testsupport::read_file(out);
    EXPECT_FALSE(contains(run_client({"status"}).out, "open exchange: yes"));
    main.kill();
    main.wait();
  }
}

// A main program that, once a command has come, withdraws its window and
// answers what is open, as the main program does on its way out; with
// `take_up` it fetches the command first, as it does for a close command.
int withdrawing_main(Pipe& ready, bool take_up) {
  return main_program(ready, [&](const platform::IncomingMessage& m, platform::EventLoop& loop) {
    if (m.message != 1124 + static_cast<std::uint32_t>(kCommand)) return;
    SheetCommandRecord record{};
    if (take_up) SheetGetCommand(&record, nullptr, nullptr);
    SheetSetMainWindow(0);
    SheetAck(0);
    loop.quit();
  });
}

TEST_F(ExchangeTest, WorkLeftOpenWhenTheMainProgramWithdrawsIsNotReportedAsDone) {
  struct Case {
    bool taken_up;
    int exit;
    const char* said;
  };
  const Case cases[] = {
      {false, sheetctl::kExitNoMainProgram, "the main program ended before it answered"},
      {true, sheetctl::kExitSuccess, "answered 0"},  // a close command it carried out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken_up);
    Pipe ready;
    Child main([&] { return withdrawing_main(ready, c.taken_up); });
    ASSERT_TRUE(ready.receive(10000));
    const auto run = run_client({"command", "11"});
    EXPECT_EQ(run.code, c.exit) << run.out << run.err;
    EXPECT_TRUE(contains(run.out + run.err, c.said)) << run.out << run.err;
    EXPECT_EQ(main.wait(), 0);
  }
}

TEST_F(ExchangeTest, AMainProgramKilledWhileARequestWaitsEndsTheWait) {
  Pipe ready;
  Child main([&] { return silent_main(ready, true); });
  ASSERT_TRUE(ready.receive(10000));
  const auto run = run_client({"request", "2", "1", "DT1", "--value", "1"});
  EXPECT_EQ(run.code, sheetctl::kExitNoMainProgram) << run.err;
  EXPECT_TRUE(contains(run.err, "ended")) << run.err;
  EXPECT_EQ(main.wait(), 9);
  EXPECT_TRUE(contains(run_client({"status"}).out, "open exchange: no"));
}

}  // namespace
