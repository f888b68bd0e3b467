// File events in a temporary work folder: the fixture's demo (event V10
// runs process 1, a row of the date, the time, DT0 and DT1 into DEMO.1),
// row limits in both write orders, the rotation actions and W_FILE.LOG.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/texts.h"
#include "app_fixture.h"
#include "events/informing.h"
#include "events/event_messages.h"
#include "events/file_events.h"
#include "events/file_rows.h"
#include "settingsfiles/file_names.h"
#include "settingsfiles/file_process_file.h"
#include "settingsfiles/user_file_file.h"
#include "sheet_fixture.h"
#include "sheetlink/sheetlink.h"
#include "testsupport/environment.h"

namespace tavro_test {
namespace {

using namespace settingsfiles;
namespace fs = std::filesystem;

constexpr int kDemoStation = 1;
constexpr std::int16_t kV10 = 16;

// A record of a work-folder file changed in place, as its editor would.
template <typename Record>
void patch(const fs::path& file, std::size_t offset, const std::function<void(Record&)>& change) {
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  ASSERT_TRUE(io);
  auto record = std::make_unique<Record>();
  io.seekg(static_cast<std::streamoff>(offset));
  io.read(reinterpret_cast<char*>(record.get()), sizeof(Record));
  change(*record);
  io.seekp(static_cast<std::streamoff>(offset));
  io.write(reinterpret_cast<const char*>(record.get()), sizeof(Record));
}

class FileEventTest : public StartedAppTest {
 protected:
  void SetUp() override {
    StartedAppTest::SetUp();
    model_.set_word(kDemoStation, plcsim::Area::DT, 0, 1234);
    model_.set_word(kDemoStation, plcsim::Area::DT, 1, static_cast<std::uint16_t>(-5));
  }
  void user_file(const std::function<void(UserFileDefinition&)>& change) {
    patch<UserFileDefinition>(work(names::kUserFiles), user_file_offset(1), change);
  }
  void process(const std::function<void(ProcessRecord&)>& change) {
    patch<ProcessRecord>(work(names::kFileProcesses), sizeof(PlcFileHeader), change);
    // A new time, so that the index is made again.
    fs::last_write_time(work(names::kFileProcesses),
                        fs::file_time_type::clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(app_->cFile.ReloadFileEvents());
  }
  int run() { return app_->cFile.RunFileProcess(0, 0, ""); }
  std::string demo(int k) {
    const fs::path path = work("DEMO." + std::to_string(k));
    return fs::exists(path) ? testsupport::read_file(path) : std::string("<none>");
  }
  std::string error_text() {
    const auto view = sheet_->message(sheetlink::kChannelError);
    return view ? view->text : std::string{};
  }
};

TEST_F(FileEventTest, EventV10AddsARowOfTheDateTimeAndTheStationsValues) {
  SheetSetEvent(kV10, 1);
  EXPECT_EQ(app_->cFile.CheckFileEvents(0), 1);
  EXPECT_EQ(demo(1), "\"12/13/2026\",\"01:02:03\",1234,-5\r\n") << "the English date";
  EXPECT_EQ(sheet_->event(kV10), false) << "the event is consumed";
  EXPECT_EQ(app_->cFile.rotation_flags[0], 1);
  EXPECT_EQ(app_->cFile.line_count(1, 1), 1);
}

TEST_F(FileEventTest, AValueThatWasNotReadLeavesItsColumnEmpty) {
  // Columns 3 and 4 are DT0 and DT1, or DT0-DT1 (as one value) and DT100:
  // two reads, the first failing and the second not. No value read is
  // written as 0.
  struct Case {
    const char* name;
    bool two_reads;
    bool fails;
    bool silent;
  };
  const Case cases[] = {
      {"the read fails", false, true, false},
      {"the station does not answer", false, false, true},
      {"the first of two reads fails", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work("DEMO.1"));
    process([&](ProcessRecord& p) {
      p.items[2].word_count = c.two_reads ? 2 : 1;
      std::strcpy(p.items[3].device_number, c.two_reads ? "100" : "1");
    });
    app_->work.station_state[kDemoStation] = c.silent ? plctools::kStationSilent : plctools::kStationAnswers;
    if (c.fails) memory_->fail_call(plctools::CallKind::read_words, 1, plclink::kErrNoReply);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(demo(1), "\"12/13/2026\",\"01:02:03\",\"\",\"\"\r\n");
  }
}

TEST_F(FileEventTest, RowLimitsInBothOrdersWithTheLimitEvent) {
  struct Case {
    std::int16_t order;
    std::int16_t stop;
    std::vector<std::string> rows;  // DT0 of each line, file order
  };
  for (const Case& c :
       {Case{1, 0, {"3", "4", "5"}}, Case{0, 0, {"5", "4", "3"}}, Case{1, 1, {"1", "2", "3"}}}) {
    SCOPED_TRACE(std::to_string(c.order) + " " + std::to_string(c.stop));
    fs::remove(work("DEMO.1"));
    user_file([&](UserFileDefinition& u) {
      u.record_quantity = 3;
      u.write_mode = c.order;
      u.when_full = c.stop;
      std::memcpy(u.full_event, "7", 2);
      u.field_count = 1;
      u.fields[0].type = field_type::kText;
    });
    process([](ProcessRecord& p) {
      p.items[0] = p.items[2];
      p.item_count = 1;
    });
    for (int i = 1; i <= 5; ++i) {
      SheetSetEvent(7, 0);
      model_.set_word(kDemoStation, plcsim::Area::DT, 0, static_cast<std::uint16_t>(i));
      EXPECT_EQ(run(), 1);
      // Once at the limit, and at each row dropping the oldest one.
      EXPECT_EQ(sheet_->event(7), c.stop == 0 ? i >= 3 : i == 3) << "row " << i;
    }
    const std::string got = demo(1);
    // Compare the values only: the decimals do not matter here.
    std::vector<std::string> values;
    std::size_t at = 0;
    while ((at = got.find('"', at)) != std::string::npos) {
      const std::size_t end = got.find('"', at + 1);
      std::string value = got.substr(at + 1, end - at - 1);
      values.push_back(value.substr(0, value.find('.')));
      at = end + 1;
    }
    EXPECT_EQ(values, c.rows) << got;
  }
}

TEST_F(FileEventTest, RotationActions) {
  struct Case {
    std::int16_t action;
    std::vector<std::string> before;  // DEMO.1 .. DEMO.3, "<none>" for none
    std::vector<std::string> after;
    std::string logged;  // W_FILE.LOG's line, when the source was missing
  };
  const std::string none = "<none>";
  const std::vector<Case> cases{
      {1, {"a", "b", none}, {none, "a", none}, ""}, {2, {"a", "b", none}, {"a", "a", none}, ""},
      {3, {"a", none, "c"}, {none, none, "a"}, ""}, {4, {"a", none, none}, {"a", none, "a"}, ""},
      {5, {none, "b", "c"}, {none, none, "b"}, ""}, {6, {none, "b", "c"}, {none, "b", "b"}, ""},
      {7, {"a", "b", "c"}, {none, "b", "c"}, ""},   {8, {"a", "b", "c"}, {"a", none, "c"}, ""},
      {9, {"a", "b", "c"}, {"a", "b", none}, ""},
      // Without the source the target keeps its rows, and the log says why.
      {1, {none, "b", none}, {none, "b", none}, "DEMO.1 missing, DEMO.2 kept"},
      {2, {none, "b", none}, {none, "b", none}, "DEMO.1 missing, DEMO.2 kept"},
      {4, {none, none, "c"}, {none, none, "c"}, "DEMO.1 missing, DEMO.3 kept"},
      {5, {"a", none, "c"}, {"a", none, "c"}, "DEMO.2 missing, DEMO.3 kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("action " + std::to_string(c.action) + " from " + c.before[0] + c.before[1]);
    for (int k = 1; k <= 3; ++k) {
      fs::remove(work("DEMO." + std::to_string(k)));
      if (c.before[k - 1] != none)
        testsupport::write_file(work("DEMO." + std::to_string(k)), c.before[k - 1]);
    }
    fs::remove(work("W_FILE.LOG"));
    app_->cFile.rotation_flags.fill(0);
    process([&](ProcessRecord& p) { p.action = c.action; });
    EXPECT_EQ(run(), 1);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(demo(k), c.after[k - 1]) << "DEMO." << k;
    if (c.logged.empty()) continue;
    EXPECT_EQ(testsupport::read_file(work("W_FILE.LOG")), tavro::FileLogLine(env_.local, c.logged));
    EXPECT_NE(error_text(), app_->Message(tavro::msg::kRotationFailed)) << "nothing failed";
    for (int k = 0; k < 3; ++k) EXPECT_EQ(app_->cFile.rotation_flags[k], 0) << "nothing changed";
  }
}

TEST_F(FileEventTest, ProcessesThatCannotRunAreReported) {
  // No columns: messages 244 and 267, nothing written, the process counts as run.
  user_file([](UserFileDefinition& u) { u.field_count = 0; });
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(demo(1), "<none>");
  EXPECT_EQ(error_text(), app_->Message(tavro::msg::kProcessNotRun) + "[No:1] " +
                              app_->Message(tavro::msg::kUserFileNoColumns));

  // Unreadable process files: not run, the event stays on for the next check.
  fs::resize_file(work(names::kUserFiles), 100);
  SheetSetEvent(kV10, 1);
  EXPECT_EQ(app_->cFile.CheckFileEvents(0), 0);
  EXPECT_EQ(sheet_->event(kV10), true);
  EXPECT_EQ(error_text(), app_->Message(tavro::msg::kFileEventsFailed) + " [No:1]");
}

TEST_F(FileEventTest, OversizedProcessCountsAreCutAndReportedOnce) {
  process([](ProcessRecord& p) {
    p.item_count = 300;
    p.items[2].word_count = 40;
  });
  EXPECT_NE(message_log().find("[294:"), std::string::npos);
  EXPECT_EQ(run(), 1);
  EXPECT_NE(demo(1), "<none>");
  const std::string index = testsupport::read_file(work("W_FSRITR.PLC"));
  ASSERT_EQ(index.size(), tavro::kIndexFileSize);
  const auto block = tavro::parse_index_block(index.substr(0, sizeof(tavro::IndexBlock)));
  ASSERT_TRUE(block);
  EXPECT_EQ(+block->items[0].word_count, tavro::kItemWordsMax);
}

TEST_F(FileEventTest, AMessageIsShownAndLoggedNewestFirst) {
  EXPECT_EQ(app_->cFile.RunFileProcess(0, 0, "First"), 1);
  EXPECT_EQ(app_->cFile.RunFileProcess(0, 0, "Second"), 1);
  const std::string log = testsupport::read_file(work("W_FILE.LOG"));
  const std::string first = tavro::FileLogLine(env_.local, "First");
  const std::string second = tavro::FileLogLine(env_.local, "Second");
  EXPECT_EQ(log, second + first);
  EXPECT_EQ(first.size(), tavro::kFileLogLineBytes);
}

// The file-request hand-over: the requests of rotation files a process
// changed (mode 0) and of user files whose display event came on (mode 1)
// go over together while link channel 2 is idle; what comes meanwhile waits
// for the spreadsheet side's answer, and the answer switches off only the
// events of what it was given.
TEST_F(FileEventTest, SheetFileRequestsGoOverTogetherAndWaitForTheAnswer) {
  constexpr std::int16_t kDisplayEvents[] = {0x40, 0x41, 0x42};
  for (int user = 1; user <= 3; ++user) {
    patch<UserFileDefinition>(work(names::kUserFiles), user_file_offset(user), [&](UserFileDefinition& u) {
      if (user > 1) std::snprintf(u.file_name, sizeof u.file_name, "LOG%d", user);
      u.display_event = kDisplayEvents[user - 1];
    });
  }
  auto request = [](std::int16_t user, const char* number, std::int16_t mode) {
    auto r = sheet_record(record::kFileRequest, user, number, 0, static_cast<std::int16_t>(10 + user));
    r.format = mode;
    return r;
  };
  testsupport::write_file(work("Files.DAT"), sheet_bytes({request(1, "01", 0), request(1, "02", 1),
                                                          request(2, "01", 1), request(3, "01", 1)}));
  ASSERT_EQ(serve([&] { return sheet_->command(sheetlink::kCommandStart, "", "Files", 10000); }).code, 0);
  static_cast<void>(sheet_->take_file_requests());
  app_->channels[tavro::kFileChannel].clear();
  auto names = [](const std::vector<sheetlink::FileRequest>& requests) {
    std::vector<std::string> out;
    for (const auto& r : requests) out.emplace_back(r.file_name);
    return out;
  };
  auto& channel = app_->channels[tavro::kFileChannel];

  // Nothing fired: the table is filled with 0xFF again, nothing goes over.
  std::span<sheetlink::FileRequest> table = app_->FileRequestTable();
  table[0].station = 7;
  app_->HandOverFileRequests();
  EXPECT_EQ(table[0].station, -1);
  EXPECT_TRUE(sheet_->take_file_requests().empty());
  EXPECT_TRUE(channel.idle());

  // Two display events in one period: one hand-over of both, closed by an
  // entry of 0xFF bytes; the check reports them once.
  SheetSetEvent(kDisplayEvents[0], 1);
  SheetSetEvent(kDisplayEvents[1], 1);
  std::vector<tavro::SheetFileDefinition> copy(app_->sheet.file_definitions().begin(),
                                               app_->sheet.file_definitions().end());
  EXPECT_EQ(app_->cFile.CheckSheetFileEvents(copy, tavro::ReadEventTable()), 1);
  EXPECT_EQ(app_->cFile.CheckSheetFileEvents(copy, tavro::ReadEventTable()), 0) << "already pending";
  app_->HandOverFileRequests();
  EXPECT_EQ(names(sheet_->take_file_requests()), (std::vector<std::string>{"DEMO.2", "LOG2.1"}));
  EXPECT_EQ(table[2].station, -1) << "the closing entry";
  EXPECT_EQ(channel.state.load(), tavro::link_state::kPublished);

  // While the answer is awaited: V10's process changes DEMO.1, and the
  // third user file's event comes on. Nothing goes over; all stays set.
  SheetSetEvent(kV10, 1);
  SheetSetEvent(kDisplayEvents[2], 1);
  app_->HandOverFileRequests();
  EXPECT_NE(demo(1), "<none>");
  EXPECT_TRUE(sheet_->take_file_requests().empty());
  EXPECT_EQ(app_->cFile.rotation_flags[0], 1);

  // The answer, in the Ethernet-thread mode: the two events given are
  // switched off, each after the mode's pause; the third stays on.
  app_->settings.ether_thread_mode = 1;
  const std::uint64_t slept = env_.slept;
  ASSERT_EQ(serve([&] { return sheet_->answer_files(10000); }).code, 0);
  app_->settings.ether_thread_mode = 0;
  EXPECT_TRUE(channel.idle());
  EXPECT_EQ(sheet_->event(kDisplayEvents[0]), false);
  EXPECT_EQ(sheet_->event(kDisplayEvents[1]), false);
  EXPECT_EQ(sheet_->event(kDisplayEvents[2]), true) << "not given yet";
  EXPECT_EQ(env_.slept - slept, 2 * tavro::kThreadModeEventPauseMs);

  app_->HandOverFileRequests();
  EXPECT_EQ(names(sheet_->take_file_requests()), (std::vector<std::string>{"DEMO.1", "LOG3.1"}));
  EXPECT_EQ(app_->cFile.rotation_flags[0], 0);
  ASSERT_EQ(serve([&] { return sheet_->answer_files(10000); }).code, 0);
  EXPECT_EQ(sheet_->event(kDisplayEvents[2]), false);
  app_->HandOverFileRequests();
  EXPECT_TRUE(sheet_->take_file_requests().empty());
}

TEST(FileRows, TheLogKeepsTheNewestThousandLines) {
  std::string log;
  for (int i = 0; i < 1005; ++i)
    log = tavro::PrependFileLog(log, "line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(tavro::CountLines(log, 5000), 1000);
  EXPECT_EQ(log.substr(0, 10), "line 1004\r");
  EXPECT_NE(log.find("line 5\r\n"), std::string::npos);
  EXPECT_EQ(log.find("line 4\r\n"), std::string::npos);
}

TEST(FileRows, InsertAtTheLimitDropsTheOldestRow) {
  EXPECT_EQ(tavro::InsertRowWithLimit("a\r\nb\r\nc\r\n", "d\r\n", 1), "b\r\nc\r\nd\r\n");
  EXPECT_EQ(tavro::InsertRowWithLimit("c\r\nb\r\na\r\n", "d\r\n", 0), "d\r\nc\r\nb\r\n");
}

}  // namespace
}  // namespace tavro_test
