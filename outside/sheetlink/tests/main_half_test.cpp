// The main program's calls, each as a unit in this process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/endpoint.h"
#include "platform/folders.h"
#include "sheetlink/sheetlink.h"
#include "state/message_base.h"
#include "test_support.h"

namespace {

using namespace sheetlink;
using detail::SharedArea;
using testsupport::Child;
using testsupport::Pipe;
using sheetlink_test::field;

// Exercises the main-program half of the sheetlink calls in this process, against a shared area
// that each test starts fresh. SetUp resets the state and creates a liveness token whose id stands
// for a live main window, and TearDown closes the state again. poke and open_exchange write the
// area under its lock, to set up what the spreadsheet half or another process would have left
// there. Each test then calls the Sheet* functions and checks their return codes, the area's
// fields, or what a Spreadsheet opened on the same state reads back. An exchange must be opened
// before a get call can hand it out, and SheetAck answers the exchange that is open.
class MainHalfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before the token is made, so no exchange, event, link state or registered window from
    // an earlier test carries over.
    sheetlink_test::fresh_state();
    // value() takes for granted that creating the token worked. Tests use its id as the target of
    // exchanges, and resetting it makes that window look dead.
    window_ = platform::LivenessToken::create().value();
  }
  // Each SetUp opens the state anew, so it is closed here after every test.
  void TearDown() override { detail::State::close_for_tests(); }

  // Changes the shared area directly, as another process might have left it.
  void poke(const std::function<void(SharedArea&)>& change) {
    // with_area runs the lambda while holding the area's lock. The lambda always returns kOk, so
    // any other result means the area could not be reached. An ASSERT inside this void helper ends
    // only poke, not the calling test.
    ASSERT_EQ(detail::with_area([&](SharedArea& area) {
                change(area);
                return kOk;
              }),
              kOk);
  }

  // An exchange as the spreadsheet half opens it, posted to `target`.
  void open_exchange(std::int32_t offset, platform::EndpointId target,
                     const std::function<void(detail::Exchange&)>& fill = nullptr) {
    poke([&](SharedArea& area) {
      // The main window and the exchange target are set to the same id, as for a request addressed
      // to the registered window.
      area.main_window = target;
      area.exchange.sequence += 1;
      area.exchange.state = detail::kExchangePending;
      // The offset selects the kind of message. The get calls hand out only an exchange of their
      // own kind, as the check after the command exchange in the fetching test shows.
      area.exchange.offset = offset;
      area.exchange.target = target;
      area.exchange.posted = 1;
      // fill runs last, so it can replace any field set above as well as fill the payload.
      if (fill) fill(area.exchange);
    });
  }

  std::unique_ptr<platform::LivenessToken> window_;  // a live main window
};

// Every call given a null pointer or a number outside its range must refuse with kErrArgument, and
// must not touch the shared area.
TEST_F(MainHalfTest, RefusesBadArgumentsOfEveryCall) {
  SheetRequest request{};
  SheetValue value{};
  SheetExtra extra{};
  std::int16_t word = 0;
  std::int32_t interval = 0;
  MailStatusRecord status{};
  MailDataBuffer buffer{};
  DisplayRecord record{};
  DisplayText text{};
  struct Case {
    const char* call;
    std::function<std::int16_t()> run;
  };
  // The cases imply these ranges: events 0 to 1599, link states 1 to 5, mail status definitions
  // below 100, and show codes that exclude 99 and 105. A window id whose owner is dead is refused
  // like a null pointer.
  const Case cases[] = {
      {"SheetGetRequest without areas", [&] { return SheetGetRequest(nullptr, &value, &extra); }},
      {"SheetGetBatchItem without areas", [&] { return SheetGetBatchItem(&request, nullptr, 1); }},
      {"SheetPutResult without area", [&] { return SheetPutResult(nullptr); }},
      {"SheetGetCommand without record", [&] { return SheetGetCommand(nullptr, nullptr, nullptr); }},
      {"SheetGetCyclicCommand without timer", [&] { return SheetGetCyclicCommand(nullptr, &word, &interval); }},
      {"SheetGetEvent -1", [&] { return SheetGetEvent(-1); }},
      {"SheetGetEvent 1600", [&] { return SheetGetEvent(1600); }},
      {"SheetSetEvent 1600", [&] { return SheetSetEvent(1600, 1); }},
      {"SheetReadEvents without table", [&] { return SheetReadEvents(nullptr); }},
      {"SheetWriteEvents without table", [&] { return SheetWriteEvents(nullptr); }},
      {"SheetSetLinkState 0", [&] { return SheetSetLinkState(0); }},
      {"SheetSetLinkState 6", [&] { return SheetSetLinkState(6); }},
      {"SheetGetLinkState without state", [&] { return SheetGetLinkState(nullptr); }},
      {"SheetClearLinkState without state", [&] { return SheetClearLinkState(nullptr); }},
      {"SheetPutDisplayValues -1", [&] { return SheetPutDisplayValues(&record, &text, -1); }},
      {"SheetPutDisplayValues without texts", [&] { return SheetPutDisplayValues(&record, nullptr, 1); }},
      {"SheetPutFileRequests without table", [&] { return SheetPutFileRequests(nullptr, 1); }},
      {"SheetPutMacroRequests without table", [&] { return SheetPutMacroRequests(nullptr); }},
      {"SheetPutMailStatus 100", [&] { return SheetPutMailStatus(100, &status); }},
      {"SheetPutMailStatus without record", [&] { return SheetPutMailStatus(0, nullptr); }},
      {"SheetPutMailData -1", [&] { return SheetPutMailData(-1, &buffer); }},
      {"SheetPutMailData without buffer", [&] { return SheetPutMailData(0, nullptr); }},
      {"SheetShowMessage 99", [&] { return SheetShowMessage(99, "x"); }},
      {"SheetShowError 105", [&] { return SheetShowError(105, "x"); }},
      {"SheetSetMessageWindow 2", [&] { return SheetSetMessageWindow(2, 0); }},
      {"SheetAckMessage 1", [&] { return SheetAckMessage(1); }},
      {"SheetGetMessage without record", [&] { return SheetGetMessage(nullptr); }},
      {"SheetSetComPort -2", [&] { return SheetSetComPort(-2); }},
      {"SheetSetMainWindow of a dead window", [&] { return SheetSetMainWindow(0x7FFFFFF1u); }},
  };
  // The call's name is streamed into the failure, so a failing row can be identified.
  for (const Case& c : cases) EXPECT_EQ(c.run(), kErrArgument) << c.call;
}

// A single event is stored as 0 or 1 whatever non-zero value is given. The whole table can be read
// or written at once, and the spreadsheet side reads and writes the same table.
TEST_F(MainHalfTest, EventsAreKeptAsZeroOrOneSingleAndAsATable) {
  EXPECT_EQ(SheetSetEvent(0, 1), kOk);
  EXPECT_EQ(SheetSetEvent(18, 5), kOk) << "any state other than 0 is on";
  EXPECT_EQ(SheetSetEvent(1599, 1), kOk);
  EXPECT_EQ(SheetSetEvent(1599, 0), kOk);
  EXPECT_EQ(SheetGetEvent(0), 1);
  EXPECT_EQ(SheetGetEvent(18), 1);
  EXPECT_EQ(SheetGetEvent(1599), 0);

  EventTable table{};
  ASSERT_EQ(SheetReadEvents(&table), kOk);
  EXPECT_EQ(table.state[18], 1);
  table.state[18] = 0;
  // A table entry of 7 is kept as 1, as the read-back below expects. Writing the table normalises
  // it the same way setting a single event does.
  table.state[1599] = 7;
  ASSERT_EQ(SheetWriteEvents(&table), kOk);
  EXPECT_EQ(SheetGetEvent(18), 0) << "writing the table replaces every state";
  EXPECT_EQ(SheetGetEvent(1599), 1);
  EventTable back{};
  ASSERT_EQ(SheetReadEvents(&back), kOk);
  EXPECT_EQ(back.state[1599], 1);

  // Opening the spreadsheet side after the main half has written shows that both halves share one
  // table, in both directions.
  auto sheet = Spreadsheet::open();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->event(1599), true) << "the spreadsheet side sees the same table";
  EXPECT_TRUE(sheet->set_event(5, true));
  EXPECT_EQ(SheetGetEvent(5), 1);
}

// SheetClearLinkState is given the announcement to withdraw. It writes the state that follows back
// through the same pointer.
TEST_F(MainHalfTest, LinkStateIsWithdrawnOnlyWhileItIsStillTheAnnouncement) {
  struct Case {
    std::int16_t set;
    std::int16_t withdraw;
    std::int16_t after;
  };
  // Withdrawing display or files while it is still the current state leaves kLinkTaken. Any
  // mismatch, or any other announcement, leaves the state as it was.
  const Case cases[] = {
      {kLinkDisplay, kLinkDisplay, kLinkTaken},
      {kLinkFiles, kLinkFiles, kLinkTaken},
      {kLinkDisplay, kLinkFiles, kLinkDisplay},  // another announcement stays
      {kLinkMacros, kLinkMacros, kLinkMacros},   // only 1 and 2 are withdrawn
      {kLinkCollectionStopped, kLinkCollectionStopped, kLinkCollectionStopped},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SheetSetLinkState(c.set), kOk);
    std::int16_t state = -1;
    ASSERT_EQ(SheetGetLinkState(&state), kOk);
    EXPECT_EQ(state, c.set);
    state = c.withdraw;
    ASSERT_EQ(SheetClearLinkState(&state), kOk);
    EXPECT_EQ(state, c.after) << "set " << c.set << ", withdrawn " << c.withdraw;
  }
  ASSERT_EQ(SheetSetLinkState(kLinkMail), kOk);
  auto sheet = Spreadsheet::open();
  // Taking the announcement returns it and replaces it with kLinkTaken, which the main half then
  // reads.
  EXPECT_EQ(sheet->take_link_state(), kLinkMail);
  std::int16_t state = -1;
  ASSERT_EQ(SheetGetLinkState(&state), kOk);
  EXPECT_EQ(state, kLinkTaken) << "taking the announcement tells the main program so";
}

// With nothing pending, every get call still clears its outputs. The buffers are filled with 0x55
// and "old" beforehand so that leftover bytes would show up.
TEST_F(MainHalfTest, FetchingWithNothingOpenGivesZeroedAreasAndSaysSo) {
  SheetRequest request;
  SheetValue value;
  SheetExtra extra;
  SheetCommandRecord record;
  std::memset(&request, 0x55, sizeof request);
  std::memset(&value, 0x55, sizeof value);
  std::memset(&record, 0x55, sizeof record);
  char book[256] = "old";
  char sheet[256] = "old";
  EXPECT_EQ(SheetGetRequest(&request, &value, &extra), kErrNothingPending);
  EXPECT_EQ(request.device[0], 0);
  EXPECT_EQ(field(value.value), 0.0);
  EXPECT_EQ(SheetGetCommand(&record, book, sheet), kErrNothingPending);
  EXPECT_EQ(field(record.type), 0);
  EXPECT_STREQ(book, "");
  EXPECT_STREQ(sheet, "");
  std::int16_t timer = 9, state = 9;
  std::int32_t interval = 9;
  EXPECT_EQ(SheetGetCyclicCommand(&timer, &state, &interval), kErrNothingPending);
  EXPECT_EQ(timer, 0);
  // A result cannot be put when no request is open. An acknowledgement, however, is accepted.
  EXPECT_EQ(SheetPutResult(&value), kErrNothingPending);
  EXPECT_EQ(SheetAck(0), kOk) << "an answer to nothing is harmless, as at start-up";

  // A request open for another kind of message is not handed out either.
  open_exchange(kCommand, window_->id());
  EXPECT_EQ(SheetGetRequest(&request, &value, &extra), kErrNothingPending);
  // Batch items are also held back while the open exchange is a command.
  EXPECT_EQ(SheetGetBatchItem(&request, &value, 1), kErrNothingPending);
}

// Fields filled to the brim without a terminator still come out terminated. Each length checked is
// what the field keeps once a terminator takes its last byte.
TEST_F(MainHalfTest, HandsOutTerminatedTextsAndBoundedCountsWhateverTheStateHolds) {
  open_exchange(kSingleRequest, window_->id(), [](detail::Exchange& e) {
    std::memset(&e.request, 'A', sizeof e.request);
    std::memset(&e.value, 'B', sizeof e.value);
  });
  SheetRequest request{};
  SheetValue value{};
  SheetExtra extra{};
  ASSERT_EQ(SheetGetRequest(&request, &value, &extra), kOk);
  EXPECT_EQ(std::strlen(request.device), 3u);
  EXPECT_EQ(std::strlen(request.number), 5u);
  EXPECT_EQ(std::strlen(value.text), 33u);

  open_exchange(kBatchRequest, window_->id(), [](detail::Exchange& e) {
    e.batch_count = 30000;  // more than the table holds
    std::memset(&e.batch_requests[kBatchItemMax - 1], 'C', sizeof(SheetRequest));
  });
  // Batch indices start at 1. The stored count of 30000 is held to the table size, so
  // kBatchItemMax is the last index that works; 0 and kBatchItemMax + 1 are refused.
  EXPECT_EQ(SheetGetBatchItem(&request, &value, static_cast<std::int16_t>(kBatchItemMax)), kOk);
  EXPECT_EQ(std::strlen(request.number), 5u);
  EXPECT_EQ(SheetGetBatchItem(&request, &value, static_cast<std::int16_t>(kBatchItemMax + 1)), kErrArgument);
  EXPECT_EQ(SheetGetBatchItem(&request, &value, 0), kErrArgument);

  open_exchange(kCommand, window_->id(), [](detail::Exchange& e) {
    std::memset(&e.command, 'D', sizeof e.command);
  });
  SheetCommandRecord record{};
  char book[256];
  char sheet[256];
  ASSERT_EQ(SheetGetCommand(&record, book, sheet), kOk);
  // The 256-byte caller buffers receive 255 characters and a terminator.
  EXPECT_EQ(std::strlen(book), 255u);
  EXPECT_EQ(std::strlen(sheet), 255u);
  EXPECT_EQ(std::strlen(record.sheet), 255u);

  // The counts are out of range on purpose. The display count of 1 << 30 is handed out as
  // kDisplayRecordMax, and the negative file count is handed out as no requests.
  poke([](SharedArea& area) {
    std::memset(&area.mail_data[7], 'E', sizeof area.mail_data[7]);
    area.display_pending = 1;
    area.display_count = 1 << 30;
    area.files_pending = 1;
    area.file_count = -5;
  });
  MailDataBuffer buffer{};
  ASSERT_EQ(SheetPutMailData(7, &buffer), kOk);
  EXPECT_EQ(std::strlen(buffer.book_path), 299u);
  EXPECT_EQ(std::strlen(buffer.cell_data_path), 299u);
  auto sheet_side = Spreadsheet::open();
  EXPECT_EQ(sheet_side->take_display_values().records.size(), kDisplayRecordMax);
  EXPECT_TRUE(sheet_side->take_file_requests().empty());
}

// A hand-over over the table's limit is refused with kErrTooLarge and leaves nothing behind. Each
// accepted hand-over replaces the previous one, and taking it empties it.
TEST_F(MainHalfTest, HandOversLargerThanTheTableAreRefusedAndEachReplacesTheLast) {
  std::vector<DisplayRecord> records(kDisplayRecordMax + 1);
  std::vector<DisplayText> texts(kDisplayRecordMax + 1);
  std::vector<FileRequest> files(kFileRequestMax + 1);
  EXPECT_EQ(SheetPutDisplayValues(records.data(), texts.data(), static_cast<std::int16_t>(kDisplayRecordMax + 1)),
            kErrTooLarge);
  EXPECT_EQ(SheetPutFileRequests(files.data(), static_cast<std::int16_t>(kFileRequestMax + 1)), kErrTooLarge);
  auto sheet = Spreadsheet::open();
  EXPECT_TRUE(sheet->take_display_values().records.empty()) << "nothing of a refused hand-over is kept";

  records[0].station = 1;
  records[1].station = 2;
  std::strcpy(texts[1].text, "\x89\xb7\x93\x78");
  ASSERT_EQ(SheetPutDisplayValues(records.data(), texts.data(), 2), kOk);
  records[0].station = 9;
  // This second hand-over, with a count of 1, replaces the earlier two-record one entirely, so
  // only station 9 is taken.
  ASSERT_EQ(SheetPutDisplayValues(records.data(), texts.data(), 1), kOk);
  const DisplayValues taken = sheet->take_display_values();
  ASSERT_EQ(taken.records.size(), 1u);
  EXPECT_EQ(field(taken.records[0].station), 9);
  EXPECT_TRUE(sheet->take_display_values().records.empty()) << "taken once";

  files[0].number = 4;
  // Exactly kFileRequestMax requests is still accepted.
  ASSERT_EQ(SheetPutFileRequests(files.data(), static_cast<std::int16_t>(kFileRequestMax)), kOk);
  EXPECT_EQ(sheet->take_file_requests().size(), kFileRequestMax);

  std::int16_t macros[kMacroRequestCount];
  // kNoMacroRequest marks every slot that holds no request. Only slot 2 carries one.
  std::fill(std::begin(macros), std::end(macros), kNoMacroRequest);
  macros[2] = 12;
  // Until macro requests have been handed over, the take returns an empty optional.
  EXPECT_FALSE(sheet->take_macro_requests()) << "none handed over yet";
  ASSERT_EQ(SheetPutMacroRequests(macros), kOk);
  const auto taken_macros = sheet->take_macro_requests();
  ASSERT_TRUE(taken_macros);
  EXPECT_EQ((*taken_macros)[2], 12);
  EXPECT_EQ((*taken_macros)[3], kNoMacroRequest);

  MailStatusRecord status{};
  status.cell_data = 1;
  // Mail status is kept per definition. Definition 4 is taken before 99 even though it was put
  // after it, and the take empties the list.
  ASSERT_EQ(SheetPutMailStatus(99, &status), kOk);
  ASSERT_EQ(SheetPutMailStatus(4, &status), kOk);
  const auto mail = sheet->take_mail_status();
  ASSERT_EQ(mail.size(), 2u);
  EXPECT_EQ(mail[0].definition, 4);
  EXPECT_EQ(mail[1].definition, 99);
  EXPECT_TRUE(sheet->take_mail_status().empty());
}

// Whether the link is collecting follows how each command was answered and whether the main window
// is still alive.
TEST_F(MainHalfTest, CollectingFollowsTheAnsweredCommandsAndTheMainProgramsLife) {
  struct Case {
    std::int16_t command;
    std::int16_t code;
    std::int16_t before;
    std::int16_t after;
  };
  // Start or reload answered 0 turns collecting on, and answered -1 turns it off. Stop or close
  // answered 0 turns it off. A refused close, a failed reread and publish-all leave it unchanged.
  const Case cases[] = {
      {kCommandStart, 0, 0, 1},       {kCommandReload, 0, 0, 1},  {kCommandStart, -1, 1, 0},
      {kCommandReload, -1, 1, 0},     {kCommandStop, 0, 1, 0},    {kCommandClose, 0, 1, 0},
      {kCommandClose, 1, 1, 1},  // close refused by the user
      {kCommandReread, -1, 1, 1},     {kCommandPublishAll, 0, 0, 0},
  };
  for (const Case& c : cases) {
    open_exchange(kCommand, window_->id(), [&](detail::Exchange& e) { e.command.type = c.command; });
    // The flag is set after the exchange is opened, so its value before the answer is the case's
    // own.
    poke([&](SharedArea& area) { area.collecting = c.before; });
    SheetCommandRecord record{};
    // Null book and sheet buffers are accepted when only the record is wanted.
    ASSERT_EQ(SheetGetCommand(&record, nullptr, nullptr), kOk);
    ASSERT_EQ(SheetAck(c.code), kOk);
    EXPECT_EQ(SheetIsCollecting(), c.after) << "command " << c.command << " answered " << c.code;
  }
  open_exchange(kCommand, window_->id(), [&](detail::Exchange& e) { e.command.type = kCommandStart; });
  SheetCommandRecord record{};
  ASSERT_EQ(SheetGetCommand(&record, nullptr, nullptr), kOk);
  ASSERT_EQ(SheetAck(0), kOk);
  ASSERT_EQ(SheetIsCollecting(), 1);
  // Destroying the token makes the registered window dead, and SheetIsCollecting then reports 0
  // even though the flag was on.
  window_.reset();
  EXPECT_EQ(SheetIsCollecting(), 0) << "a main program that died operates no more";
}

// An exchange aimed at a main window that no longer exists is marked dropped when it is
// acknowledged. An exchange aimed at a live window is marked answered, with the code.
TEST_F(MainHalfTest, AnAnswerForAGoneMainProgramsRequestDropsItInsteadOfAnsweringIt) {
  auto gone = platform::LivenessToken::create().value();
  open_exchange(kSingleRequest, gone->id());
  gone.reset();
  // A window id of 0 is accepted here, whereas the dead id in the argument test is refused.
  ASSERT_EQ(SheetSetMainWindow(0), kOk);
  ASSERT_EQ(SheetAck(0), kOk);  // a new main program starting up
  std::int16_t state = -1;
  poke([&](SharedArea& area) { state = area.exchange.state; });
  EXPECT_EQ(state, detail::kExchangeDropped);

  open_exchange(kSingleRequest, window_->id());
  SheetRequest request{};
  SheetValue value{};
  SheetExtra extra{};
  ASSERT_EQ(SheetGetRequest(&request, &value, &extra), kOk);
  ASSERT_EQ(SheetAck(3), kOk);
  std::int16_t code = 0;
  poke([&](SharedArea& area) {
    state = area.exchange.state;
    code = area.exchange.code;
  });
  EXPECT_EQ(state, detail::kExchangeAnswered);
  EXPECT_EQ(code, 3);
}

TEST_F(MainHalfTest, MessageBaseIsTheWorkFoldersWmUserStartAbove1024) {
  EXPECT_EQ(detail::read_message_base(), 1124) << "no location INI at all";
  // Every message posted on the base, up to base + 104, stays within the
  // private messages 1024 .. 0x7FFF; else the default counts.
  struct Case {
    std::optional<int> user_start;
    std::int32_t base;
  };
  // The base is 1024 plus the user start when the top message fits. For example, 31639 gives
  // 32663, and 32663 + 104 = 32767 = 0x7FFF, which fits. 31640 would reach 32768, so the default
  // of 1124 applies; so it does for negative values. A user start of 0 gives 1024.
  const Case cases[] = {
      {std::nullopt, 1124}, {0, 1024},   {31639, 32663}, {31640, 1124},
      {31744, 1124},        {-1, 1124},  {-1008, 1124},  {200, 1224},
  };
  for (const Case& c : cases) {
    sheetlink_test::write_work_folder(c.user_start);
    // value_or(-99999) labels the row with no user start in the failure output.
    EXPECT_EQ(detail::read_message_base(), c.base) << c.user_start.value_or(-99999);
  }

  // The last row written was 200, so registering the window reads the base 1224.
  ASSERT_EQ(SheetSetMainWindow(window_->id()), kOk);
  auto sheet = Spreadsheet::open();
  const LinkStatus status = sheet->status();
  EXPECT_TRUE(status.main_program);
  EXPECT_EQ(status.message_base, 1224) << "read when the window registers";

  // A location INI left only in the Windows folder (an older installation)
  // names the work folder too.
  const auto location = platform::common_appdata_dir() / "W_TAVRO.INI";
  const auto old_place = platform::windows_dir() / "W_TAVRO.INI";
  std::filesystem::create_directories(old_place.parent_path());
  // Moving the INI out of the common application-data folder into the system folder must still
  // yield 1224. Once it is removed from both places, the default of 1124 returns.
  std::filesystem::rename(location, old_place);
  EXPECT_EQ(detail::read_message_base(), 1224);
  std::filesystem::remove(old_place);
  EXPECT_EQ(detail::read_message_base(), 1124);
}

// The editors ask sheetlink for the network type by name; sheetlink asks
// commonlib, which it binds by name too (linked, it would load windowed
// libraries into sheetctl), so the answer must still come from the settings.
TEST_F(MainHalfTest, TheNetworkTypeIsCommonlibsReadingOfTheMainProgramsSettings) {
  const auto install = testsupport::make_temp_dir("install");
  // Installation lookups are pointed at a temporary folder, overwriting any earlier value. The
  // variable is unset at the end, so later tests do not see it.
  setenv("PLCSUITE_INSTALL_DIR", install.c_str(), 1);
  sheetlink_test::write_work_folder(std::nullopt);
  const struct {
    const char* port_code;
    int type;
  } cases[] = {{"15", 5}, {"20", 6}, {"11", 1}, {"0", 3}};
  for (const auto& c : cases) {
    // The settings file is rewritten with CRLF line ends for each case before it is read again.
    testsupport::write_file(install / "KELM_QORCOMM.INI", std::string("[SOFTNAME]\r\nTAVRO=") + c.port_code + "\r\n");
    EXPECT_EQ(sheetlink_W_sNetworkTypeModem(), c.type) << c.port_code;
  }
  unsetenv("PLCSUITE_INSTALL_DIR");
}

TEST_F(MainHalfTest, StateSetByTheMainProgramIsWhatTheSpreadsheetSideReads) {
  ASSERT_EQ(SheetSetBusy(1), kOk);
  ASSERT_EQ(SheetSetComPort(kComPortUsb), kOk);
  auto sheet = Spreadsheet::open();
  LinkStatus status = sheet->status();
  EXPECT_EQ(status.busy, 1);
  EXPECT_EQ(status.com_port, kComPortUsb);
  // No window has registered in this test, so no main program is reported.
  EXPECT_FALSE(status.main_program);
  ASSERT_EQ(SheetSetBusy(0), kOk);
  ASSERT_EQ(SheetSetComPort(4), kOk);
  status = sheet->status();
  EXPECT_EQ(status.busy, 0);
  EXPECT_EQ(status.com_port, 4);
}

// Holds the area's lock in a child process, then kills that child while the lock is still held.
// The state must stay usable, and what the child wrote must be kept.
TEST_F(MainHalfTest, AProcessKilledWhileHoldingTheStateDoesNotWedgeIt) {
  ASSERT_EQ(SheetSetEvent(2, 1), kOk);  // this process holds the state open throughout
  Pipe holding;
  Pipe never;
  Child holder([&] {
    detail::State::leave_inherited_for_tests();
    detail::with_area([&](SharedArea& area) {
      area.events.state[3] = 1;
      // Signals the parent only after writing, while the lock is still held, so the kill falls
      // inside the locked section.
      holding.send();
      for (;;) never.receive(60000);  // holds the lock until killed
      return kOk;
    });
    return 0;
  });
  // Waits up to 10 s for the child to hold the lock before killing it.
  ASSERT_TRUE(holding.receive(10000));
  holder.kill();
  holder.wait();
  EXPECT_EQ(SheetSetEvent(4, 1), kOk) << "the lock of a dead holder is handed on";
  EXPECT_EQ(SheetGetEvent(2), 1);
  // The event the dead holder wrote before it was killed survives alongside the parent's own
  // events.
  EXPECT_EQ(SheetGetEvent(3), 1);
  EXPECT_EQ(SheetGetEvent(4), 1);
}

}  // namespace
