// Spreadsheet requests: the write queues and text packing as tables, then
// the whole road in this process, the spreadsheet half of sheetlink asking
// the running program on plctools' in-memory back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/texts.h"
#include "app_fixture.h"
#include "plclink/codes.h"
#include "requests/request_server.h"
#include "requests/text_words.h"
#include "requests/write_queue.h"
#include "sheetlink/sheetlink.h"
#include "sheetlink/spreadsheet.h"

namespace tavro_test {
namespace {

using plctools::CallKind;
using sheetlink::SheetExtra;
using sheetlink::SheetRequest;
using sheetlink::SheetValue;
using tavro::QueuedWrite;

// ------------------------------------------------------------- pure pieces

TEST(WriteQueue, StaysSortedAndASecondWriteReplacesTheFirst) {
  tavro::WriteQueue queue;
  queue.put({2, 9, 5, 1});
  queue.put({1, 9, 7, 2});
  queue.put({1, 9, 3, 3});
  // Same station, kind and number as the second put, so it replaces that write's value 2 with 4.
  // The queue stays sorted by station, kind and number.
  queue.put({1, 9, 7, 4});
  EXPECT_EQ(queue.entries(), (std::vector<QueuedWrite>{{1, 9, 3, 3}, {1, 9, 7, 4}, {2, 9, 5, 1}}));
  // take hands over all three entries and leaves the queue empty.
  EXPECT_EQ(queue.take().size(), 3u);
  EXPECT_TRUE(queue.empty());
}

TEST(WriteQueue, WordRunsAndWholeRelayWordsMakeOneWriteEach) {
  const std::vector<QueuedWrite> words = {{1, 9, 0, 4464}, {1, 9, 1, 1}, {1, 9, 5, 7}, {2, 9, 6, 8}};
  // DT0 and DT1 are consecutive on station 1 and become one write of two words. DT5 stands alone,
  // and station 2 always gets its own write.
  EXPECT_EQ(tavro::plan_word_writes(words),
            (std::vector<tavro::WordWrite>{{1, 9, 0, {4464, 1}}, {1, 9, 5, {7}}, {2, 9, 6, {8}}}));

  std::vector<QueuedWrite> contacts;
  // Odd bits set and even bits clear make R10x the word 0xAAAA. All ones in R11x make 0xFFFF.
  // Words 10 and 11 are consecutive, so they become one two-word WR write.
  for (int bit = 0; bit < 16; ++bit) contacts.push_back({1, 1, 10 * 16 + bit, static_cast<std::int16_t>(bit % 2)});
  for (int bit = 0; bit < 16; ++bit) contacts.push_back({1, 1, 11 * 16 + bit, 1});
  contacts.push_back({1, 1, 12 * 16, 1});   // one bit of R120
  contacts.push_back({1, 11, 3, 1});        // a timer contact
  const tavro::ContactWrites plan = tavro::plan_contact_writes(contacts);
  EXPECT_EQ(plan.words, (std::vector<tavro::WordWrite>{
                            {1, plclink::kDeviceWR, 10, {static_cast<std::int16_t>(0xAAAA), static_cast<std::int16_t>(0xFFFF)}}}));
  // The R120 bit and the kind-11 contact stay single-bit writes; the lists are parallel, with
  // kinds {1, 11}, numbers {192, 3} and values {1, 1}.
  EXPECT_EQ(plan.bits, (std::vector<tavro::BitWrite>{{1, {1, 11}, {12 * 16, 3}, {1, 1}}}));
}

TEST(TextWords, PairsGoHighFirstOnlyForDoubleByteCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::int16_t language;
    std::int16_t reverse;
    int words;
    std::vector<std::uint16_t> packed;
  };
  // Single bytes pack low first, so "AB" becomes 0x4241 and an odd last byte stands alone, as in
  // 0x0045.
  const Case cases[] = {
      {"five characters in three words", "ABCDE", 1, 0, 3, {0x4241, 0x4443, 0x0045}},
      {"Japanese: a lead byte goes high", "\x82\xA0" "A", 0, 0, 2, {0x82A0, 0x0041}},
      {"ShiftJisReverse 1 keeps every pair low first", "\x82\xA0", 0, 1, 1, {0xA082}},
      {"language 2: a double-byte pair goes high first", "\xB0\xA1", 2, 0, 1, {0xB0A1}},
      {"packing stops before a NUL", "AB", 1, 0, 3, {0x4241, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int16_t> words(static_cast<std::size_t>(c.words));
    tavro::pack_text_words(c.text, c.language, c.reverse, words);
    std::vector<std::uint16_t> got(words.begin(), words.end());
    EXPECT_EQ(got, c.packed);
    // Unpacking the packed words must give the text back, so each case tests both directions.
    char back[35] = {};
    tavro::unpack_text_words(words, c.language, c.reverse, back, sizeof back);
    EXPECT_EQ(std::string(back), c.text);
  }
}

TEST(ParseWordDevice, LettersOfTheTableAndADecimalNumberWithinItsRange) {
  std::vector<tavro::DeviceName> table(2);
  std::strcpy(table[0].name, "DT");
  table[0].code = 9;
  table[0].max = 100;
  std::strcpy(table[1].name, "m");
  table[1].code = 17;
  table[1].max = 4095;
  struct Case {
    const char* letters;
    const char* number;
    std::int16_t result;
  };
  // The letters must match a table name exactly, in case and length. The number must be decimal
  // digits only and at most the name's max, so 100 passes and 101 fails.
  for (const Case& c : {Case{"DT", "100", 0}, Case{"DT", "101", -1}, Case{"dt", "1", -1}, Case{"D", "1", -1},
                        Case{"DT", "1A", -1}, Case{"DT", "", -1}, Case{"m", "4095", 0}}) {
    std::int16_t kind = 0;
    std::int16_t number = 0;
    EXPECT_EQ(tavro::ParseWordDevice(table, c.letters, c.number, kind, number), c.result) << c.letters << c.number;
  }
}

// --------------------------------------------------------------- the road

SheetRequest request(std::int16_t kind, std::int16_t station, const char* device, const char* number,
                     std::int16_t form = 1, std::int16_t operation = 0) {
  SheetRequest r{};
  r.kind = kind;
  r.station = station;
  // At most the field size minus one is copied into the zeroed request, so the field always ends
  // with a NUL.
  std::memcpy(r.device, device, std::min(std::strlen(device), sizeof r.device - 1));
  std::memcpy(r.number, number, std::min(std::strlen(number), sizeof r.number - 1));
  r.form = form;
  r.operation = operation;
  return r;
}

SheetValue value_of(double value, const char* text = "") {
  SheetValue v{};
  v.value = value;
  std::strncpy(v.text, text, sizeof v.text - 1);
  return v;
}

class RequestTest : public StartedAppTest {
 protected:
  // One single request; the result put (or none), and what went wrong.
  std::optional<SheetValue> ask(const SheetRequest& r, const SheetValue& v, SheetExtra extra = {}) {
    std::optional<SheetValue> result;
    // Serves the request in the running program while the spreadsheet side waits up to 10000 for
    // the answer; result stays empty if no value is put.
    const sheetlink::Outcome outcome = serve([&] { return sheet_->request(r, v, extra, result, 10000); });
    EXPECT_TRUE(outcome.answered()) << outcome.message;
    return result;
  }

  std::string error_window() { return sheet_->message(sheetlink::kChannelError)->text; }

  std::vector<std::vector<std::int16_t>> written_words() const {
    std::vector<std::vector<std::int16_t>> out;
    for (const auto& call : recorder_->calls()) {
      if (call.kind == CallKind::write_words) out.push_back(call.data);
    }
    return out;
  }
};

TEST_F(RequestTest, SingleRequestsAreCarriedOutReadBackAndAnswered) {
  struct Case {
    const char* name;
    SheetRequest request;
    SheetValue value;
    double answer;
    std::vector<std::string> writes;  // the write calls made
  };
  const Case cases[] = {
      {"DT0 = 70000 with width 2: one write of two words", request(2, 1, "DT", "0", 2), value_of(70000), 70000,
       {"PlcWriteWords(1,9,0,2)=0"}},
      {"a text of five characters into three words", request(3, 1, "DT", "10", 3), value_of(0, "ABCDE"), 0,
       {"PlcWriteWords(1,9,10,3)=0"}},
      {"40 text words are 16", request(3, 1, "DT", "20", 40), value_of(0, "x"), 0, {"PlcWriteWords(1,9,20,16)=0"}},
      {"unknown letters", request(2, 1, "XX", "0", 1), value_of(1), -1.0, {}},
      {"station 300", request(2, 300, "DT", "0", 1), value_of(1), -1.0, {}},
      {"a width of 5", request(2, 1, "DT", "0", 5), value_of(1), -1.0, {}},
      {"70000 in one word", request(2, 1, "DT", "0", 1), value_of(70000), -1.0, {}},
      {"-32769 in one word", request(2, 1, "DT", "0", 1), value_of(-32769), -1.0, {}},
      {"not a number", request(2, 1, "DT", "0", 1), value_of(std::numeric_limits<double>::quiet_NaN()), -1.0, {}},
      {"infinity in two words", request(2, 1, "DT", "0", 2), value_of(std::numeric_limits<double>::infinity()), -1.0, {}},
      {"a formula that cannot convert the value", request(2, 1, "DT", "0", 1, 200), value_of(5), -1.0, {}},
      {"65535 fits one word", request(2, 1, "DT", "2", 1), value_of(65535), -1, {"PlcWriteWords(1,9,2,1)=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_->clear();
    const auto result = ask(c.request, c.value);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value, c.answer);
    EXPECT_EQ(recorder_->summaries(CallKind::write_words), c.writes);
  }
  EXPECT_EQ(model_.word(1, plcsim::Area::DT, 0), 4464);
  EXPECT_EQ(model_.word(1, plcsim::Area::DT, 1), 1);
  // Five characters use three words from DT10, so DT12 holds the fifth character in its low byte
  // and a NUL in its high byte.
  EXPECT_EQ(model_.word(1, plcsim::Area::DT, 12), 0x0045) << "the fifth character and a NUL";
}

TEST_F(RequestTest, ARequestForADisabledStationIsRefusedButEventsAreNot) {
  auto refused = ask(request(2, 2, "DT", "0", 1), value_of(1));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->value, -1.0);
  EXPECT_EQ(error_window(), "Station 2 is not in use.");
  EXPECT_EQ(recorder_->count(CallKind::write_words), 0);

  // V12 is event 18; toggled on the disabled station, answered with its
  // state and bit text, and the cell's display record takes the state.
  SheetExtra extra{};
  extra.definition = 1;
  extra.cell[0] = 5;
  extra.cell[1] = 2;
  // The first display record is set to the same cell as the extra, so the toggle's state is
  // written into that record.
  app_->DisplayRecordTable()[0] = {};
  app_->DisplayRecordTable()[0].type = 3;
  app_->DisplayRecordTable()[0].cell[0] = 5;
  app_->DisplayRecordTable()[0].cell[1] = 2;
  app_->collection.shown = 1;
  auto toggled = ask(request(1, 2, "V", "12", 1, 0), value_of(0), extra);
  ASSERT_TRUE(toggled);
  EXPECT_EQ(SheetGetEvent(18), 1);
  EXPECT_EQ(toggled->value, 1);
  EXPECT_STREQ(toggled->text, "ON");
  EXPECT_EQ(app_->DisplayRecordTable()[0].values[0], 1);
  EXPECT_EQ(app_->SnapshotTable()[0].values[0], 1) << "so that the change is not announced again";
}

TEST_F(RequestTest, APulseGoesOnThenOffAfterThePulseWidth) {
  const std::uint64_t slept = env_.slept;
  // Form 0 on R20 makes a pulse: one bit write of 1, then one of 0.
  ask(request(1, 1, "R", "20", 0), value_of(0));
  const auto calls = recorder_->calls();
  std::vector<int> values;
  for (const auto& call : calls) {
    if (call.kind == CallKind::write_bits) values.push_back(call.bits.at(0).value);
  }
  EXPECT_EQ(values, (std::vector<int>{1, 0}));
  // The fake sleep between the two writes adds exactly 500 ms.
  EXPECT_EQ(env_.slept - slept, 500u) << "PLUSTIME 5";
}

TEST_F(RequestTest, ABatchWritesR100ToR10FAsOneWord) {
  std::vector<sheetlink::BatchItem> items;
  for (int bit = 0; bit < 16; ++bit) {
    sheetlink::BatchItem item;
    char number[8];
    // "10%X" gives R100 to R10F, all sixteen bits of word 10.
    std::snprintf(number, sizeof number, "10%X", bit);
    item.request = request(1, 1, "R", number, 1, 1);
    items.push_back(item);
  }
  const sheetlink::Outcome outcome = serve([&] { return sheet_->batch(items, 10000); });
  EXPECT_TRUE(outcome.answered()) << outcome.message;
  EXPECT_EQ(recorder_->summaries(CallKind::write_words), (std::vector<std::string>{"PlcWriteWords(1,31,10,1)=0"}));
  // All sixteen bits set give 0xFFFF, which is -1 as a signed word; no single-bit write is made.
  EXPECT_EQ(written_words(), (std::vector<std::vector<std::int16_t>>{{-1}}));
  EXPECT_EQ(recorder_->count(CallKind::write_bits), 0);
  EXPECT_EQ(model_.word(1, plcsim::Area::R, 10), 0xFFFF);
}

TEST_F(RequestTest, Station255OnAnEthernetUnitWritesEveryAnsweringStationAndPutsNoResult) {
  app_->MainTask.port_kind = plclink::kPortEthernet;
  for (int station : {1, 2, 3}) {
    app_->StationEnable[static_cast<std::size_t>(station)] = 1;
    app_->work.station_state[static_cast<std::size_t>(station)] = 0;
  }
  // Station 3 is enabled but has state -1, so only stations 1 and 2 are written.
  app_->work.station_state[3] = -1;
  std::optional<SheetValue> result;
  const sheetlink::Outcome outcome =
      serve([&] { return sheet_->request(request(2, 255, "DT", "5", 1), value_of(7), SheetExtra{}, result, 10000); });
  EXPECT_TRUE(outcome.answered()) << outcome.message;
  EXPECT_FALSE(result) << "no result is put for station 255";
  EXPECT_EQ(recorder_->summaries(CallKind::write_words),
            (std::vector<std::string>{"PlcWriteWords(1,9,5,1)=0", "PlcWriteWords(2,9,5,1)=0"}));
}

TEST_F(RequestTest, StationRequestsSwitchTheStationsUseAndNameAnUnlistedOne) {
  SheetExtra extra{};
  extra.definition = 1;
  // Operation -1 switches station 1 off, clearing its use and enable and setting its state to -1.
  auto off = ask(request(5, 1, "", "", 0, -1), value_of(0), extra);
  ASSERT_TRUE(off);
  EXPECT_EQ(off->value, 0);
  EXPECT_STREQ(off->text, "OFF");
  EXPECT_EQ(app_->StationUse[1], 0);
  EXPECT_EQ(app_->StationEnable[1], 0);
  EXPECT_EQ(app_->work.station_state[1], -1);
  // Operation 0 toggles the station back on and resets its state to 0.
  ask(request(5, 1, "", "", 0, 0), value_of(0), extra);
  EXPECT_EQ(app_->StationEnable[1], 1) << "toggled on again";
  EXPECT_EQ(app_->work.station_state[1], 0);

  // Station 7 is marked in use but stays disabled, because the station selection does not list it;
  // the error window names it.
  ask(request(5, 7, "", "", 0, 1), value_of(0), extra);
  EXPECT_EQ(app_->StationUse[7], 1);
  EXPECT_EQ(app_->StationEnable[7], 0);
  EXPECT_EQ(error_window(), "Station 7 is not in the station selection.");
}

}  // namespace
}  // namespace tavro_test
