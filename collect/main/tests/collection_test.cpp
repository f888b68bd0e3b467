// The collection engine in this process: the worker's passes over the
// stations and a polling thread's cycles of its station, on plctools'
// in-memory back end, published to the spreadsheet half of sheetlink.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "collection/collector.h"
#include "collection/display_values.h"
#include "plclink/codes.h"
#include "sheet_fixture.h"
#include "sheetlink/sheetlink.h"
#include "sheetlink/spreadsheet.h"
#include "sheet/sheet_definitions.h"
#include "testsupport/environment.h"
#include "testsupport/texts.h"

namespace tavro_test {
namespace {

using plctools::CallKind;
using sheetlink::DisplayRecord;

// Each test starts the program with stations 1, 2 and 3 selected, holds its worker and then drives
// CollectPass or a Collector itself, so every exchange with the in-memory back end comes from the
// test's own calls.
class CollectionTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    select_stations({1, 2, 3});
    // When InitInstance fails, the text of the first message box, if one was shown, becomes the
    // assertion's message.
    ASSERT_TRUE(make_app().InitInstance()) << (env_.boxes.empty() ? "" : env_.boxes[0].text);
    // The test collects itself; the worker stays out of the way.
    app_->HoldWorker();
    sheet_ = sheetlink::Spreadsheet::open();
    ASSERT_TRUE(sheet_);
    // What an earlier test of this process handed over is not this one's.
    sheet_->take_display_values();
    // Collection only runs while operating is 1, and the tests that expect PLC reads depend on it.
    app_->operating = 1;
    // Station 1's DT0 to DT9 hold 100 to 109, so DT1 reads 101 and DT0 reads 100 until a test
    // overwrites it.
    for (int i = 0; i < 10; ++i) model_.set_word(1, plcsim::Area::DT, i, static_cast<std::uint16_t>(100 + i));
  }
  void TearDown() override {
    // SetUp can stop before make_app, which leaves app_ empty; the worker held in SetUp is let go
    // before the base class tears the program down.
    if (app_) app_->ReleaseWorker();
    AppTest::TearDown();
  }

  // Writes T_Sheet.DAT from the records, with count passed to sheet_bytes as given (the
  // empty-sheet test passes 0), and reads it the way the program does. Clearing the cursors and
  // setting all_new makes the next pass start at its first station and publish every record.
  // Clearing the recorder leaves only the calls made after the load in the counts.
  void load(const std::vector<SheetDefinitionRecord>& records, int count = -1) {
    testsupport::write_file(work("T_Sheet.DAT"), sheet_bytes(records, count));
    ASSERT_NE(app_->LsExcelSheetRead("T_Sheet"), tavro::kSheetUnreadable);
    app_->collection.clear_cursors();
    app_->collection.all_new = 1;
    recorder_->clear();
  }

  // The records handed over since the last look; the spreadsheet side's
  // answer sets link channel 1 idle again.
  std::vector<DisplayRecord> taken() {
    const sheetlink::DisplayValues values = sheet_->take_display_values();
    // Taking the values and clearing channel 1 go together: while the channel still announces,
    // CollectPass does nothing, as the last test of the engine shows.
    app_->channels[tavro::kDisplayChannel].clear();
    return values.records;
  }

  // Steps until a pass is complete; the steps it took.
  int full_pass() {
    // Reset first, so the loop stops on this pass's completion and not on one left over from the
    // last pass.
    app_->collection.pass_complete = 0;
    // A pass that is still not complete after 600 steps gives -1, and any test that compares the
    // step count then fails.
    for (int steps = 1; steps <= 600; ++steps) {
      app_->CollectPass();
      if (app_->collection.pass_complete.load() != 0) return steps;
    }
    return -1;
  }

  std::unique_ptr<sheetlink::Spreadsheet> sheet_;
};

TEST_F(CollectionTest, ASheetWithoutRecordsPublishesNothingAndKeepsAllNew) {
  // Zero records: the sheet is read but holds nothing to collect.
  load({}, 0);
  // With nothing to collect, each pass is complete in its one step, and since nothing was ever
  // published all_new is never cleared.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(app_->CollectPass(), 1);
  EXPECT_TRUE(taken().empty());
  EXPECT_EQ(app_->collection.all_new.load(), 1);
}

TEST_F(CollectionTest, APassPublishesEveryRecordFirstThenOnlyChangedOnes) {
  // Two DT words, in value and message formats, plus a contact, an event and a station state, each
  // at its own cell from 2 to 6.
  load({word(1, "DT", 0, 2, record::kFormatValue, 1, 1), word(1, "DT", 1, 3, record::kFormatMessage, 1, 1),
        contact(1, "R", 32, 4), event(16, 5), station_state(record::kStationState, 1, 6)});
  // These records take a single step, so the first pass completes in one.
  EXPECT_EQ(full_pass(), 1);
  std::vector<DisplayRecord> records = taken();
  ASSERT_EQ(records.size(), 5u);
  // taken() cleared the channel, so it is idle again.
  EXPECT_EQ(app_->channels[tavro::kDisplayChannel].state.load(), 0);
  EXPECT_EQ(recorder_->count(CallKind::read_words), 1) << "DT0 and DT1 in one block";

  full_pass();
  EXPECT_TRUE(taken().empty()) << "nothing changed";

  // Only DT0 changes, so only its record is handed over on the next pass.
  model_.set_word(1, plcsim::Area::DT, 0, 40);
  full_pass();
  records = taken();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].values[0], 40);
  EXPECT_EQ(records[0].value, 100.0) << "through formula 1 (X*10/4)";
  // The record keeps the cell it was defined with, 2.
  EXPECT_EQ(records[0].cell[0], 2);
}

TEST_F(CollectionTest, AFailedBlockBesideAReadThatSucceedsIsReportedAndNothingIsShown) {
  // DT1000-DT1004 are one block, DT2000 a second read; the block fails.
  std::vector<SheetDefinitionRecord> records;
  for (int i = 0; i < 5; ++i) {
    model_.set_word(1, plcsim::Area::DT, 1000 + i, static_cast<std::uint16_t>(50 + i));
    records.push_back(word(1, "DT", static_cast<std::int16_t>(1000 + i), static_cast<std::int16_t>(2 + i)));
  }
  model_.set_word(1, plcsim::Area::DT, 2000, 7);
  records.push_back(word(1, "DT", 2000, 8));
  load(records);
  // The first read_words call fails with -61. The second, which reads DT2000, still succeeds.
  memory_->fail_call(CallKind::read_words, 1, -61);
  full_pass();
  EXPECT_EQ(recorder_->count(CallKind::read_words), 2);
  EXPECT_TRUE(taken().empty()) << "no value that was not read";
  // The failure shows up as a message with text on the error channel.
  const auto error = sheet_->message(sheetlink::kChannelError);
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->text.empty());

  // The next pass reads them all.
  full_pass();
  const std::vector<DisplayRecord> shown = taken();
  // None of the six was handed over by the failed pass, so the pass that reads them hands over all
  // six, DT1000 first and DT2000 last.
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0].values[0], 50);
  EXPECT_EQ(shown[5].values[0], 7);
}

TEST_F(CollectionTest, ARecordOutsideItsDevicesRangeIsLoggedOnceAndTheRestOfItsStationCollected) {
  struct Case {
    std::int16_t number;
    std::int16_t words;
  };
  // DT's highest number is 32764.
  for (const Case& c : {Case{-1, 1}, Case{32765, 1}, Case{32764, 16}}) {
    SCOPED_TRACE(std::to_string(c.number) + " with " + std::to_string(c.words) + " words");
    // The log is counted before each case, so each case is checked for exactly one new line,
    // however many passes it runs.
    const int logged = testsupport::count_of(message_log(), "App LsExcelSheetRead[T_Sheet: 1 record(s)");
    // The bad record takes cell 2 and DT1 takes cell 3, both on station 1.
    load({word(1, "DT", c.number, 2, record::kFormatText, c.words), word(1, "DT", 1, 3)});
    for (int pass = 0; pass < 3; ++pass) {
      full_pass();
      const std::vector<DisplayRecord> shown = taken();
      // Only the first pass has anything new. The two later passes are there to show that the bad
      // record is not logged again.
      if (pass == 0) {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].values[0], 101) << "DT1 beside it";
      }
    }
    EXPECT_EQ(testsupport::count_of(message_log(), "App LsExcelSheetRead[T_Sheet: 1 record(s)"), logged + 1);
  }
}

TEST_F(CollectionTest, AStepReadsOneStationAndASilentStationsWordsCountTowardTheLimit) {
  std::vector<SheetDefinitionRecord> records;
  // Twenty words on station 2 and one word each on stations 1 and 3.
  for (int i = 0; i < 20; ++i) records.push_back(word(2, "DT", static_cast<std::int16_t>(i), static_cast<std::int16_t>(2 + i)));
  records.push_back(word(1, "DT", 0, 30));
  records.push_back(word(3, "DT", 0, 31));
  load(records);
  // Station 2 is marked silent in the program's state words and is also absent from the model.
  app_->work.station_state[2] = -1;
  model_.set_station_present(2, false);

  std::vector<int> reads;  // read exchanges per step
  std::vector<int> stations;
  for (int step = 0; step < 3; ++step) {
    recorder_->clear();
    app_->CollectPass();
    // A step's exchanges are counted over both word-block reads and list reads.
    reads.push_back(recorder_->count(CallKind::read_words) + recorder_->count(CallKind::read_list));
    stations.push_back(app_->collection.station);
  }
  // Station 1 is read; station 2's 20 words reach the limit of 16 without a
  // read; station 3 is read, and the pass is complete.
  EXPECT_EQ(reads, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(app_->collection.pass_complete.load(), 1);
  EXPECT_EQ(taken().size(), 2u) << "no records for the silent station";
}

TEST_F(CollectionTest, ALinkRelayOfASilentOwnerGetsNoRecord) {
  // An M3 link relay and an R0 contact, both owned by station 1.
  load({contact(1, "M", 3, 2), contact(1, "R", 0, 3)});
  app_->work.station_state[1] = -1;
  full_pass();
  EXPECT_TRUE(taken().empty());
  // Once station 1 answers again, setting all_new makes the next pass hand over both records.
  app_->work.station_state[1] = 0;
  app_->collection.all_new = 1;
  full_pass();
  EXPECT_EQ(taken().size(), 2u);
}

TEST_F(CollectionTest, AStopIsReportedOnceAfterThePassIsFinished) {
  // One record on station 1 and one on station 3, so a pass needs two steps.
  load({word(1, "DT", 0, 2), word(3, "DT", 0, 3)});
  app_->CollectPass();  // station 1 of the pass
  EXPECT_EQ(app_->collection.pass_complete.load(), 0);
  app_->flags.collect = 0;
  app_->SetStopPending();
  // The step that finds the stop still finishes the pass and reports it, yet it returns 0.
  EXPECT_EQ(app_->CollectPass(), 0);
  EXPECT_EQ(sheet_->take_link_state(), sheetlink::kLinkCollectionStopped);
  EXPECT_EQ(sheet_->take_display_values().records.size(), 2u) << "the finished pass with every record";
  EXPECT_EQ(app_->collection.stop_reported.load(), 1);
  // These later passes come after the stop was already reported, and they hand over no link state
  // again.
  for (int i = 0; i < 3; ++i) app_->CollectPass();
  EXPECT_EQ(sheet_->take_link_state(), 0) << "reported once";
  EXPECT_EQ(app_->channels[tavro::kDisplayChannel].state.load(), 0) << "the stop's values go with the stop";
}

TEST_F(CollectionTest, NothingIsPublishedWhileTheLastHandOverIsStillAnnounced) {
  load({word(1, "DT", 0, 2)});
  full_pass();
  // The values are taken but channel 1 is not cleared, so it goes on announcing the hand-over.
  EXPECT_EQ(sheet_->take_display_values().records.size(), 1u);
  ASSERT_EQ(app_->channels[tavro::kDisplayChannel].state.load(), 1);
  model_.set_word(1, plcsim::Area::DT, 0, 7);
  recorder_->clear();
  // DT0's change waits: CollectPass returns 0 and makes no PLC call while the channel announces.
  EXPECT_EQ(app_->CollectPass(), 0);
  EXPECT_EQ(recorder_->calls().size(), 0u) << "no step while channel 1 announces";
  app_->channels[tavro::kDisplayChannel].clear();
  full_pass();
  // The change is handed over once the channel is idle again.
  EXPECT_EQ(taken().at(0).values[0], 7);
}

// ------------------------------------------------------------ a thread's cycles

class ThreadCollectionTest : public CollectionTest {
 protected:
  // Builds a Collector for one station the way a polling thread would, without gathering over
  // stations and without flag states. state_ and caches_ belong to the fixture, so the cursors,
  // all_new and the cached read lists carry over from one step to the next.
  int step(std::int16_t station) {
    const tavro::CollectorMode mode{.gather_stations = false, .use_flag_states = false, .thread_context = true};
    tavro::Collector collector(*app_, mode, state_, {&app_->work, &app_->MainTask, station}, caches_);
    return collector.Step();
  }
  tavro::CollectionState state_;
  tavro::ReadListCaches caches_;
};

TEST_F(ThreadCollectionTest, AStationWithoutRecordsCountsAsPublishedAtOnce) {
  load({word(1, "DT", 0, 2)});
  // Station 2 has no records, so the step returns 1 at once without touching the PLC or the
  // spreadsheet.
  EXPECT_EQ(step(2), 1);
  EXPECT_TRUE(taken().empty());
  EXPECT_EQ(recorder_->calls().size(), 0u);
}

TEST_F(ThreadCollectionTest, TwoHundredContactsOfASerialStationTakeThreePasses) {
  std::vector<SheetDefinitionRecord> records;
  // R contacts 0, 2, 4 and so on up to 398, at cells 0 to 199.
  for (int i = 0; i < 200; ++i) records.push_back(contact(1, "R", static_cast<std::int16_t>(2 * i), static_cast<std::int16_t>(i)));
  load(records);
  std::vector<std::size_t> per_pass;
  for (int i = 0; i < 3; ++i) {
    recorder_->clear();
    step(1);
    for (const auto& call : recorder_->calls()) {
      if (call.kind == CallKind::read_list) per_pass.push_back(call.bits.size());
    }
  }
  // Each step sends one list read of at most 80 contacts: 80 + 80 + 40 make up the 200.
  EXPECT_EQ(per_pass, (std::vector<std::size_t>{80, 80, 40}));
  EXPECT_EQ(taken().size(), 200u) << "one publication at the end of the cycle";
  EXPECT_EQ(state_.cycle_published.load(), 1);
}

TEST_F(ThreadCollectionTest, AnUnchangedCycleHandsNothingOverAndAChangedValueOneRecord) {
  load({word(1, "DT", 0, 2, record::kFormatValue, 1, 200), word(1, "DT", 5, 3), contact(1, "R", 0, 4)});
  // The thread's state_ is its own, so all_new has to be set on it rather than on
  // app_->collection.
  state_.all_new = 1;
  step(1);
  std::vector<DisplayRecord> records = taken();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].value, 0.0) << "no formula 200: 0.0";
  step(1);
  EXPECT_TRUE(taken().empty());
  // Only DT5's record changes, and its value passes through unchanged.
  model_.set_word(1, plcsim::Area::DT, 5, 12345);
  step(1);
  records = taken();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].value, 12345.0);
}

// ------------------------------------------------------------ display values

TEST(DisplayValues, WordValuesTextsAndTheComparisonWithThePublishedRecord) {
  // A negative word stays signed unless unsigned is asked for, in which case it becomes 65536 - 2
  // = 65534.
  EXPECT_EQ(tavro::word_record_value(std::vector<std::int16_t>{-2}, 0, false), -2.0);
  EXPECT_EQ(tavro::word_record_value(std::vector<std::int16_t>{-2}, 0, true), 65534.0);
  // The two words are the low and high halves of one value: 4464 + 1 * 65536 = 70000.
  EXPECT_EQ(tavro::word_record_value(std::vector<std::int16_t>{4464, 1}, 3, false), 70000.0);
  // The two words form a 32-bit float with 0x3FC0 in its high half, 0x3FC00000, which is 1.5.
  EXPECT_EQ(tavro::word_record_value(std::vector<std::int16_t>{0, 0x3FC0}, 6, false), 1.5);

  DisplayRecord text{};
  text.type = 1;
  text.format = 1;
  text.word_count = 1;
  text.values[0] = 0x4241;
  // One word carries two characters of text.
  EXPECT_STREQ(tavro::display_text(text, {1, 0}).text, "AB");

  DisplayRecord state{};
  state.type = 4;
  DisplayRecord published = state;
  state.values[1] = 9;
  EXPECT_FALSE(tavro::differs_from(state, published)) << "a station state: its first value only";
  state.values[0] = 1;
  EXPECT_TRUE(tavro::differs_from(state, published));
  DisplayRecord moved = published;
  moved.cell[0] = 8;
  EXPECT_TRUE(tavro::differs_from(moved, published)) << "another cell at this position";
}

}  // namespace
}  // namespace tavro_test
