// The command library's word and contact commands against the simulated
// PLC, through the core library and the manager program on a
// pseudo-terminal: how blocks are cut into frames, which start character
// and station text the frames carry, what reaches the caller's buffer and
// the PLC, and what a cancel in the progress window leaves behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "plccmd/progress_ui.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plclink/status_reads.h"

namespace {

using namespace plclink;
using e2e_test::EndToEndTest;
using plcsim::Area;
using plcsim::PlcModel;

// With -1 the commands take the form without a bank, as the DataRegisters frames show.
constexpr std::int16_t kNoBank = -1;
// kShow asks for the progress window, kNoProgress for none; only a window can cancel, as the last
// test shows.
constexpr std::int16_t kShow = 1;
constexpr std::int16_t kNoProgress = 0;
// Station text "FF": every station, nobody answers.
constexpr std::int16_t kEveryStation = 255;
// What a caller's buffer holds before a command, to see what it touched.
constexpr std::int16_t kUntouched = 0x7777;

// The frames cut to the length of those they are compared with: a write's
// data are checked in the PLC instead.
std::vector<std::string> heads(const std::vector<std::string>& frames,
                               const std::vector<std::string>& like) {
  // Frames beyond those in like are kept whole, so an extra frame still shows in the comparison.
  std::vector<std::string> cut;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    cut.push_back(i < like.size() ? frames[i].substr(0, like[i].size()) : frames[i]);
  }
  return cut;
}

// ---------------------------------------------------------------------------
// Word reads: the split into frames of 24 words and the station text.

struct WordReadCase {
  const char* name;
  std::int16_t station;
  std::int16_t first;
  std::int16_t count;
  std::vector<std::string> frames;
};

void PrintTo(const WordReadCase& c, std::ostream* out) { *out << c.name; }

class WordReadTest : public EndToEndTest, public ::testing::WithParamInterface<WordReadCase> {};

constexpr int kLineStation = 5;

// The station goes in the top four bits and address * 0x29 in the low twelve, so each station's
// words differ: station 7, address 100 gives 100 * 0x29 = 0x1004, cut to 0x004, hence 0x7004.
std::uint16_t word_of(int station, int address) {
  return static_cast<std::uint16_t>(station << 12 | (address * 0x29 & 0xFFF));
}

TEST_P(WordReadTest, ReadsTheStationsWordsInFramesOf24) {
  const WordReadCase& c = GetParam();
  // Every station that might answer holds words of its own.
  sim_.model().set_line_station(kLineStation);
  // Words are set one past the count too, on each station that might answer.
  for (int station : {1, kLineStation, 7}) {
    for (int address = c.first; address < c.first + c.count + 1; ++address) {
      sim_.model().set_word(station, Area::DT, address, word_of(station, address));
    }
  }
  // Station 0 goes as "EE", which the simulator's line station 5 answers.
  const int answering = c.station == 0 ? kLineStation : c.station;

  // One word more than asked for, to see the read stop at the count.
  std::vector<std::int16_t> words(c.count + 1u, kUntouched);
  // A value no read gives, so the check below sees the read store 0.
  record_.result = 12345;
  // The road of the data-collection program: the dispatcher to the word read.
  ASSERT_EQ(QorReadNew(&record_, c.station, kDeviceDT, c.first, kNoBank, c.count, words.data(),
                       kShow),
            0);
  EXPECT_EQ(record_.result, 0) << "the word read stores its result";
  for (int i = 0; i < c.count; ++i) {
    EXPECT_EQ(static_cast<std::uint16_t>(words[i]), word_of(answering, c.first + i)) << i;
  }
  EXPECT_EQ(words[c.count], kUntouched) << "nothing beyond the count";
  EXPECT_EQ(requests(), c.frames);
  // One answer for each frame sent.
  EXPECT_EQ(answers_sent(), c.frames.size());
}

// A frame names its first and last address in five decimal digits: 25 words from 100 go as 100-123
// and 124-124.
INSTANTIATE_TEST_SUITE_P(
    Reads, WordReadTest,
    ::testing::Values(
        WordReadCase{"OneWord", 1, 100, 1, {"%01#RDD0010000100"}},
        WordReadCase{"ExactlyOneFrame", 1, 100, 24, {"%01#RDD0010000123"}},
        WordReadCase{"OneWordMore", 1, 100, 25, {"%01#RDD0010000123", "%01#RDD0012400124"}},
        WordReadCase{"NumberedStation", 7, 0, 2, {"%07#RDD0000000001"}},
        WordReadCase{"PlcOnTheLine", 0, 0, 2, {"%EE#RDD0000000001"}}),
    [](const ::testing::TestParamInfo<WordReadCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Long ("<") frames of 506 words: asked for by the caller, or chosen for a
// station whose status read found that it takes extended commands.

enum class Reader { word_read, read_2048 };

struct LongFrameCase {
  const char* name;
  std::uint8_t model_code;
  std::vector<std::string> status_frames;  // empty: no status read first
  // QorRead2048 asks for long frames itself; QorWrdRead uses them only after a status read found
  // them taken.
  Reader reader;
  std::int16_t count;
  std::vector<std::string> read_frames;
};

void PrintTo(const LongFrameCase& c, std::ostream* out) { *out << c.name; }

class LongFrameTest : public EndToEndTest, public ::testing::WithParamInterface<LongFrameCase> {};

TEST_P(LongFrameTest, ChoosesTheFrameSizeTheStationTakes) {
  const LongFrameCase& c = GetParam();
  plcsim::StationStatus status = sim_.model().status(1);
  // The model code the status read reports decides whether the station takes extended commands.
  status.model_code = c.model_code;
  sim_.model().set_status(1, status);
  for (int address = 0; address < c.count; ++address) {
    sim_.model().set_word(1, Area::DT, address, static_cast<std::uint16_t>(0xA000 + address));
  }

  // The status read comes first so the word read can choose its frame size from it.
  if (!c.status_frames.empty()) {
    // Room for kRtReplyChars characters and a terminating zero.
    char reply[kRtReplyChars + 1] = {};
    ASSERT_EQ(QorRT(&record_, 1, reply), 0);
  }
  std::vector<std::int16_t> words(c.count);
  const int result =
      c.reader == Reader::read_2048
          ? QorRead2048(&record_, 1, kDeviceDT, 0, kNoBank, c.count, words.data(), kNoProgress)
          : QorWrdRead(&record_, 1, kDeviceDT, 0, kNoBank, c.count, words.data());
  // A long frame holds 506 words: 600 go as 0-505 and 506-599, 507 as 0-505 and the single word
  // 506; without extended commands 25 go as 24 and 1.
  ASSERT_EQ(result, 0);
  for (int i = 0; i < c.count; ++i) {
    ASSERT_EQ(static_cast<std::uint16_t>(words[i]), 0xA000 + i) << i;
  }
  std::vector<std::string> expected = c.status_frames;
  expected.insert(expected.end(), c.read_frames.begin(), c.read_frames.end());
  EXPECT_EQ(requests(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, LongFrameTest,
    ::testing::Values(
        LongFrameCase{"AskedForByTheCaller",
                      e2e_test::kModelStandard,
                      {},
                      Reader::read_2048,
                      600,
                      {"<01#RDD0000000505", "<01#RDD0050600599"}},
        LongFrameCase{"StationWithExtendedCommands",
                      e2e_test::kModelWithExtendedCommands,
                      {"%01#RT"},
                      Reader::word_read,
                      507,
                      {"<01#RDD0000000505", "<01#RDD0050600506"}},
        // Its status read goes on to the extended status, which sets the
        // capability in turn.
        LongFrameCase{"StationWithExtendedStatus",
                      e2e_test::kModelWithExtendedStatus,
                      {"%01#RT", "%01#EX00RT00"},
                      Reader::word_read,
                      507,
                      {"<01#RDD0000000505", "<01#RDD0050600506"}},
        LongFrameCase{"StationWithoutExtendedCommands",
                      e2e_test::kModelStandard,
                      {"%01#RT"},
                      Reader::word_read,
                      25,
                      {"%01#RDD0000000023", "%01#RDD0002400024"}}),
    [](const ::testing::TestParamInfo<LongFrameCase>& info) {
      return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------
// The PLC's "!" answers.

TEST_F(EndToEndTest, PlcErrorEndsAReadAndKeepsTheFramesBeforeIt) {
  // Words 41 and above are outside this PLC's data registers.
  sim_.model().set_highest_address(Area::DT, 40);
  // Only addresses 0 to 40 exist; each holds 0x3000 + address.
  for (int address = 0; address <= 40; ++address) {
    sim_.model().set_word(1, Area::DT, address, static_cast<std::uint16_t>(0x3000 + address));
  }
  std::vector<std::int16_t> words(72, kUntouched);
  // The first frame of 24 words is answered; the second, 24 to 47, runs past 40 and is refused
  // with -61.
  EXPECT_EQ(QorWrdRead(&record_, 1, kDeviceDT, 0, kNoBank, 72, words.data()), -61);
  EXPECT_EQ(record_.result, -61);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(words[i], 0x3000 + i) << i;
  // The words of the refused frame and of the one never sent come back as 0, not as kUntouched.
  for (int i = 24; i < 72; ++i) EXPECT_EQ(words[i], 0) << i;
  EXPECT_EQ(requests(), (std::vector<std::string>{"%01#RDD0000000023", "%01#RDD0002400047"}))
      << "nothing is sent after the refused frame";

  // The read let go of the manager's transaction lock on its way out.
  ASSERT_EQ(QorWrdRead(&record_, 1, kDeviceDT, 0, kNoBank, 41, words.data()), 0);
  EXPECT_EQ(words[40], 0x3000 + 40);
}

TEST_F(EndToEndTest, PlcErrorEndsAWriteAtTheRefusedFrame) {
  sim_.model().set_highest_address(Area::DT, 40);
  std::vector<std::int16_t> words(72);
  for (int i = 0; i < 72; ++i) words[i] = static_cast<std::int16_t>(0x100 + i);
  EXPECT_EQ(QorWrdWrite(&record_, 1, kDeviceDT, 0, kNoBank, 72, words.data()), -61);
  EXPECT_EQ(record_.result, -61);
  for (int address = 0; address <= 40; ++address) {
    // Words 0-23 hold what was written; 24-40 stay 0, since the refused frame stored none of its
    // words.
    EXPECT_EQ(sim_.model().word(1, Area::DT, address), address < 24 ? 0x100 + address : 0)
        << address;
  }
  // heads compares only up to each expected frame's length, leaving the data to the PLC check; a
  // third frame would still show.
  EXPECT_EQ(heads(requests(), {"%01#WDD0000000023", "%01#WDD0002400047"}),
            (std::vector<std::string>{"%01#WDD0000000023", "%01#WDD0002400047"}));
}

// ---------------------------------------------------------------------------
// Writes read back through the dispatchers, in each command form.

struct RoundTripCase {
  const char* name;
  std::int16_t area;
  std::int16_t first;
  std::int16_t bank;
  std::int16_t count;
  Area model_area;
  // The bank the model is read with, 0 where the command carries none.
  int model_bank;
  bool long_frames;  // through QorWrite2048 and QorRead2048
  std::vector<std::string> write_heads;  // each frame up to its data
  std::vector<std::string> read_frames;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class RoundTripTest : public EndToEndTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, WrittenWordsReachThePlcAndReadBack) {
  const RoundTripCase& c = GetParam();
  std::vector<std::int16_t> written(c.count);
  // Word i is 0x8A1F - i * 0x0101: 0x8A1F, 0x891E, 0x881D and so on, cast to signed.
  for (int i = 0; i < c.count; ++i) written[i] = static_cast<std::int16_t>(0x8A1F - i * 0x0101);
  ASSERT_EQ(c.long_frames ? QorWrite2048(&record_, 1, c.area, c.first, c.bank, c.count,
                                         written.data(), kNoProgress)
                          : QorWrite(&record_, 1, c.area, c.first, c.bank, c.count,
                                     written.data()),
            0);
  for (int i = 0; i < c.count; ++i) {
    EXPECT_EQ(sim_.model().word(1, c.model_area, c.first + i, c.model_bank),
              static_cast<std::uint16_t>(written[i]))
        << i;
  }

  // kUntouched shows any word the read did not store.
  std::vector<std::int16_t> read(c.count, kUntouched);
  ASSERT_EQ(c.long_frames ? QorRead2048(&record_, 1, c.area, c.first, c.bank, c.count,
                                        read.data(), kNoProgress)
                          : QorRead(&record_, 1, c.area, c.first, c.bank, c.count, read.data()),
            0);
  EXPECT_EQ(read, written);

  const std::vector<std::string> frames = requests();
  // The write's frames come first, then the read's, so the list is split at the count of write
  // heads.
  ASSERT_EQ(frames.size(), c.write_heads.size() + c.read_frames.size());
  const std::vector<std::string> writes(frames.begin(), frames.begin() + c.write_heads.size());
  EXPECT_EQ(heads(writes, c.write_heads), c.write_heads);
  EXPECT_EQ(std::vector<std::string>(frames.begin() + c.write_heads.size(), frames.end()),
            c.read_frames);
}

// An extended frame holds 22 words, so 25 from 10 go as 10-31 and 32-34; a long one holds 504, so
// 510 go as 0-503 and 504-509; the contact words ignore bank 5 and land in R read with bank 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, RoundTripTest,
    ::testing::Values(
        RoundTripCase{"DataRegisters", kDeviceDT, 100, kNoBank, 30, Area::DT, 0, false,
                      {"%01#WDD0010000123", "%01#WDD0012400129"},
                      {"%01#RDD0010000123", "%01#RDD0012400129"}},
        // A bank takes the extended form, two words fewer to a frame.
        RoundTripCase{"BankedFileRegisters", kDeviceFL, 10, 2, 25, Area::FL, 2, false,
                      {"%01#EX00WD00F02000100200031", "%01#EX00WD00F02000320200034"},
                      {"%01#EX00RD00F02000100200031", "%01#EX00RD00F02000320200034"}},
        RoundTripCase{"IndexRegisterPair", kDeviceIX, 0, kNoBank, 2, Area::IX, 0, false,
                      {"%01#WDID000000000"},
                      {"%01#RDID000000000"}},
        RoundTripCase{"TimerSetValues", kDeviceSV, 5, kNoBank, 3, Area::SV, 0, false,
                      {"%01#WS00050007"},
                      {"%01#RS00050007"}},
        // Contact areas go as contact words, without the bank.
        RoundTripCase{"ContactWords", kDeviceWR, 0, 5, 30, Area::R, 0, false,
                      {"%01#WCCR00000023", "%01#WCCR00240029"},
                      {"%01#RCCR00000023", "%01#RCCR00240029"}},
        RoundTripCase{"LongFrames", kDeviceDT, 0, kNoBank, 600, Area::DT, 0, true,
                      {"<01#WDD0000000505", "<01#WDD0050600599"},
                      {"<01#RDD0000000505", "<01#RDD0050600599"}},
        RoundTripCase{"LongBankedFrames", kDeviceFL, 0, 3, 510, Area::FL, 3, true,
                      {"<01#EX00WD00F03000000300503", "<01#EX00WD00F03005040300509"},
                      {"<01#EX00RD00F03000000300503", "<01#EX00RD00F03005040300509"}}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) {
      return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------
// Single contacts, eight to a frame.

TEST_F(EndToEndTest, SingleContactsGoEightToAFrame) {
  // Contacts 20 to 36 of R: words 1 and 2, bits in hexadecimal.
  std::array<std::int16_t, 17> values{};
  // Every third contact, from the first, is on.
  for (int i = 0; i < 17; ++i) values[i] = i % 3 == 0 ? 1 : 0;
  values[15] = 5;  // any value but 0 is on
  ASSERT_EQ(QorWCP(&record_, 1, kDeviceR, 20, 17, values.data(), kShow), 0);
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(sim_.model().contact(1, Area::R, 20 + i), values[i] != 0) << i;
  }

  // One more than the 17 read, to see the read stop.
  std::array<std::int16_t, 18> read;
  read.fill(kUntouched);
  ASSERT_EQ(QorRCP(&record_, 1, kDeviceR, 20, 17, read.data(), kShow), 0);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(read[i], values[i] != 0 ? 1 : 0) << i;
  EXPECT_EQ(read[17], kUntouched);

  // A contact goes as its word in three decimal digits and its bit in one hexadecimal digit: 20 is
  // word 1, bit 4, "R0014"; 26 is word 1, bit 10, "R001A"; seventeen contacts make frames of 8, 8
  // and 1.
  EXPECT_EQ(requests(),
            (std::vector<std::string>{
                "%01#WCP8R00141R00150R00160R00171R00180R00190R001A1R001B0",
                "%01#WCP8R001C0R001D1R001E0R001F0R00201R00210R00220R00231",
                "%01#WCP1R00240",
                "%01#RCP8R0014R0015R0016R0017R0018R0019R001AR001B",
                "%01#RCP8R001CR001DR001ER001FR0020R0021R0022R0023",
                "%01#RCP1R0024",
            }));
}

TEST_F(EndToEndTest, ContactListsNameEachContactByItsArea) {
  // QorWCP_02 takes the count before the station and an area for each contact; nine contacts make
  // frames of 8 and 1.
  std::array<std::int16_t, 9> areas = {kDeviceY, kDeviceR, kDeviceL, kDeviceT, kDeviceC,
                                       kDeviceY, kDeviceR, kDeviceL, kDeviceR};
  // 1615 is word 100, bit 15, hence "R100F"; 31 is word 1, bit 15, "Y001F".
  std::array<std::int16_t, 9> addresses = {0, 33, 5, 7, 3, 31, 1615, 16, 0};
  std::array<std::int16_t, 9> values = {1, 1, 0, 1, 1, 0, 1, 1, 1};
  const std::array<Area, 9> model_areas = {Area::Y, Area::R, Area::L, Area::T, Area::C,
                                           Area::Y, Area::R, Area::L, Area::R};
  // Contact 5 of L is on before, to be seen switched off.
  sim_.model().set_contact(1, Area::L, 5, true);
  // Contact 5 of L is written 0 here.
  ASSERT_EQ(QorWCP_02(&record_, 9, 1, areas.data(), addresses.data(), values.data(), kShow), 0);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(sim_.model().contact(1, model_areas[i], addresses[i]), values[i] != 0) << i;
  }
  std::array<std::int16_t, 9> read;
  read.fill(kUntouched);
  ASSERT_EQ(QorRCP_02(&record_, 9, 1, areas.data(), addresses.data(), read.data(), kShow), 0);
  // The values and what the read gives are all 1 or 0, so the arrays compare whole.
  EXPECT_EQ(read, values);
  EXPECT_EQ(requests(),
            (std::vector<std::string>{
                "%01#WCP8Y00001R00211L00050T00071C00031Y001F0R100F1L00101",
                "%01#WCP1R00001",
                "%01#RCP8Y0000R0021L0005T0007C0003Y001FR100FL0010",
                "%01#RCP1R0000",
            }));
}

// ---------------------------------------------------------------------------
// Writes to every station ("FF"): sent once a frame, never answered, and
// the line is ready for the next command straight after.

struct EveryStationCase {
  const char* name;
  int (*write)(OpenRecord* record);
  std::vector<std::string> frames;  // each frame up to where it is compared
  // Whether a station holds what was written.
  bool (*written)(const PlcModel& model, int station);
};

void PrintTo(const EveryStationCase& c, std::ostream* out) { *out << c.name; }

class EveryStationTest : public EndToEndTest,
                         public ::testing::WithParamInterface<EveryStationCase> {};

std::int16_t every_station_word(int i) { return static_cast<std::int16_t>(0x4400 + i); }

TEST_P(EveryStationTest, FramesGoOnceAndAreNotAnswered) {
  const EveryStationCase& c = GetParam();
  ASSERT_EQ(c.write(&record_), 0);

  // A read of one station after it finds the line as usual; its answer
  // also means that the simulator has taken every frame before it.
  std::array<std::int16_t, 1> read{};
  ASSERT_EQ(QorWrdRead(&record_, 2, kDeviceDT, 0, kNoBank, 1, read.data()), 0);

  // Stations 1, 2 and 64 each hold the write, so one frame reached them all.
  for (int station : {1, 2, 64}) EXPECT_TRUE(c.written(sim_.model(), station)) << station;
  std::vector<std::string> frames = requests();
  // The frames of the write and the one read, nothing more: each frame went once.
  ASSERT_EQ(frames.size(), c.frames.size() + 1);
  EXPECT_EQ(frames.back(), "%02#RDD0000000000");
  frames.pop_back();
  EXPECT_EQ(heads(frames, c.frames), c.frames);
  EXPECT_EQ(answers_sent(), 1u) << "only the read is answered";
}

// 25 words from 300 make frames 300-323 and 324; the nine contacts R0-R8 set bits 0-8 of word 0,
// which reads 0x01FF.
INSTANTIATE_TEST_SUITE_P(
    Writes, EveryStationTest,
    ::testing::Values(
        EveryStationCase{
            "Words",
            [](OpenRecord* record) {
              std::array<std::int16_t, 25> words;
              for (int i = 0; i < 25; ++i) words[i] = every_station_word(i);
              return QorWrdWrite(record, kEveryStation, kDeviceDT, 300, kNoBank, 25,
                                 words.data());
            },
            {"%FF#WDD0030000323", "%FF#WDD0032400324"},
            [](const PlcModel& model, int station) {
              for (int i = 0; i < 25; ++i) {
                if (model.word(station, Area::DT, 300 + i) != every_station_word(i)) return false;
              }
              return true;
            }},
        EveryStationCase{
            "ContactWords",
            [](OpenRecord* record) {
              // Checked as the whole word 10 of R on each station.
              std::array<std::int16_t, 1> words = {0x0181};
              return QorWCC(record, kEveryStation, kDeviceWR, 10, 1, words.data());
            },
            {"%FF#WCCR00100010"},
            [](const PlcModel& model, int station) {
              return model.word(station, Area::R, 10) == 0x0181;
            }},
        EveryStationCase{
            "SingleContacts",
            [](OpenRecord* record) {
              std::array<std::int16_t, 9> values = {1, 1, 1, 1, 1, 1, 1, 1, 1};
              return QorWCP(record, kEveryStation, kDeviceR, 0, 9, values.data(), kShow);
            },
            {"%FF#WCP8R00001R00011R00021R00031R00041R00051R00061R00071", "%FF#WCP1R00081"},
            [](const PlcModel& model, int station) {
              return model.word(station, Area::R, 0) == 0x01FF;
            }}),
    [](const ::testing::TestParamInfo<EveryStationCase>& info) {
      return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------
// Cancel in the progress window.

// The user presses Cancel (or Enter) as soon as the window first looks for
// input, which is after the first frame.
class CancelOnFirstStep final : public plccmd::ProgressUi {
 public:
  // views counts the windows made, pumps the times a window looked for input, cancel_shown whether
  // the last show had a Cancel button.
  int views = 0;
  int pumps = 0;
  bool cancel_shown = false;

  // There is no real window: these calls do nothing and every window counts as enabled.
  plccmd::WindowId dialog_parent(plccmd::WindowId) override { return 0; }
  plccmd::WindowId window_owner(plccmd::WindowId, plccmd::WindowId) override { return 0; }
  bool is_enabled(plccmd::WindowId) override { return true; }
  void set_enabled(plccmd::WindowId, bool) override {}
  std::unique_ptr<plccmd::ProgressView> create_view(plccmd::WindowId) override {
    ++views;
    return std::make_unique<View>(*this);
  }

 private:
  class View final : public plccmd::ProgressView {
   public:
    explicit View(CancelOnFirstStep& ui) : ui_(ui) {}
    void show(const plccmd::ProgressFields& fields) override {
      ui_.cancel_shown = fields.cancel_shown;
    }
    // true only on the first call, which the library takes as the user's cancel.
    bool pump() override { return ++ui_.pumps == 1; }

   private:
    CancelOnFirstStep& ui_;
  };
};

class CancelTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    // Installed for each test and cleared before the base TearDown, so nothing run later reaches
    // ui_.
    plccmd::set_progress_ui(&ui_);
  }
  void TearDown() override {
    plccmd::set_progress_ui(nullptr);
    EndToEndTest::TearDown();
  }

  // After a cancel every lock is free again: a read of several frames,
  // which takes the manager's transaction lock, runs to its end.
  void expect_next_command_runs() {
    // Thirty words take two frames.
    std::vector<std::int16_t> words(30);
    EXPECT_EQ(QorWrdRead(&record_, 1, kDeviceDT, 0, kNoBank, 30, words.data()), 0);
  }

  CancelOnFirstStep ui_;
};

// One command cancelled after its first frame, and where its units lie in
// the PLC.
struct CancelCase {
  const char* name;
  int (*command)(OpenRecord* record, std::int16_t* buffer);
  int count;
  std::string first_frame;  // compared up to its length
  // Units the first frame carries: 24 words or 8 contacts.
  int units_in_first_frame;
  bool cancel_button;
  bool stores_result;  // in the record's result field
  // Whether the read sets the units it did not read to 0 rather than leaving them.
  bool read_zeroes_buffer;
  std::int16_t (*value)(int unit);
  void (*put)(PlcModel& model, int unit, std::int16_t value);
  std::int16_t (*get)(const PlcModel& model, int unit);
};

void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.name; }

// Unit 5 holds 0x2105; contacts alternate, even units on.
std::int16_t word_value(int unit) { return static_cast<std::int16_t>(0x2100 + unit); }
std::int16_t contact_value(int unit) { return unit % 2 == 0 ? 1 : 0; }

void put_word(PlcModel& model, int unit, std::int16_t value) {
  model.set_word(1, Area::DT, unit, static_cast<std::uint16_t>(value));
}
std::int16_t get_word(const PlcModel& model, int unit) {
  return static_cast<std::int16_t>(model.word(1, Area::DT, unit));
}
void put_contact_word(PlcModel& model, int unit, std::int16_t value) {
  model.set_word(1, Area::R, unit, static_cast<std::uint16_t>(value));
}
std::int16_t get_contact_word(const PlcModel& model, int unit) {
  return static_cast<std::int16_t>(model.word(1, Area::R, unit));
}
void put_contact(PlcModel& model, int unit, std::int16_t value) {
  model.set_contact(1, Area::R, unit, value != 0);
}
std::int16_t get_contact(const PlcModel& model, int unit) {
  return model.contact(1, Area::R, unit) ? 1 : 0;
}

class CancelledReadTest : public CancelTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledReadTest, KeepsTheFramesAlreadyReadAndSendsNoMore) {
  const CancelCase& c = GetParam();
  // Each unit is set in the PLC before the read.
  for (int unit = 0; unit < c.count; ++unit) c.put(sim_.model(), unit, c.value(unit));
  std::vector<std::int16_t> buffer(c.count, kUntouched);
  record_.result = 12345;
  EXPECT_EQ(c.command(&record_, buffer.data()), kErrCancelled);
  if (c.stores_result) {
    EXPECT_EQ(record_.result, kErrCancelled);
  }
  // One window, looked at once: the library looks for input after the first frame and stops there.
  EXPECT_EQ(ui_.views, 1);
  EXPECT_EQ(ui_.pumps, 1);
  EXPECT_EQ(ui_.cancel_shown, c.cancel_button);
  for (int unit = 0; unit < c.count; ++unit) {
    const std::int16_t rest = c.read_zeroes_buffer ? 0 : kUntouched;
    EXPECT_EQ(buffer[unit], unit < c.units_in_first_frame ? c.value(unit) : rest) << unit;
  }
  // Each frame is a whole command to the PLC: nothing is left open there
  // that would need ending.
  const std::vector<std::string> frames = requests();
  // Only the first frame went out.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].substr(0, c.first_frame.size()), c.first_frame);
  expect_next_command_runs();
}

// Only the word read stores its result in the record and zeroes the units it did not read.
INSTANTIATE_TEST_SUITE_P(
    Reads, CancelledReadTest,
    ::testing::Values(
        CancelCase{"Words",
                   [](OpenRecord* r, std::int16_t* b) {
                     return QorWrdRead(r, 1, kDeviceDT, 0, kNoBank, 60, b);
                   },
                   60, "%01#RDD0000000023", 24, true, true, true, word_value, put_word, get_word},
        CancelCase{"ContactWords",
                   [](OpenRecord* r, std::int16_t* b) {
                     return QorRCCw(r, 1, kDeviceWR, 0, 30, b);
                   },
                   30, "%01#RCCR00000023", 24, true, false, false, word_value, put_contact_word,
                   get_contact_word},
        // No Cancel button here, but Enter still stops it.
        CancelCase{"SingleContacts",
                   [](OpenRecord* r, std::int16_t* b) {
                     return QorRCP(r, 1, kDeviceR, 0, 20, b, kShow);
                   },
                   20, "%01#RCP8R0000R0001R0002R0003R0004R0005R0006R0007", 8, false, false, false,
                   contact_value, put_contact, get_contact}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

class CancelledWriteTest : public CancelTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledWriteTest, LeavesThePlcWithTheFramesAlreadyWritten) {
  const CancelCase& c = GetParam();
  std::vector<std::int16_t> buffer(c.count);
  for (int unit = 0; unit < c.count; ++unit) buffer[unit] = c.value(unit);
  record_.result = 12345;
  EXPECT_EQ(c.command(&record_, buffer.data()), kErrCancelled);
  if (c.stores_result) {
    EXPECT_EQ(record_.result, kErrCancelled);
  }
  EXPECT_EQ(ui_.views, 1);
  EXPECT_EQ(ui_.pumps, 1);
  EXPECT_EQ(ui_.cancel_shown, c.cancel_button);
  for (int unit = 0; unit < c.count; ++unit) {
    // Units past the first frame stay 0, nothing having been written there.
    EXPECT_EQ(c.get(sim_.model(), unit), unit < c.units_in_first_frame ? c.value(unit) : 0)
        << unit;
  }
  const std::vector<std::string> frames = requests();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].substr(0, c.first_frame.size()), c.first_frame);
  expect_next_command_runs();
}

// The contact write's first frame is compared up to its third contact, units 0, 1 and 2 with
// values 1, 0 and 1; unlike the contact read, it shows a Cancel button.
INSTANTIATE_TEST_SUITE_P(
    Writes, CancelledWriteTest,
    ::testing::Values(
        CancelCase{"Words",
                   [](OpenRecord* r, std::int16_t* b) {
                     return QorWrdWrite(r, 1, kDeviceDT, 0, kNoBank, 60, b);
                   },
                   60, "%01#WDD0000000023", 24, true, true, false, word_value, put_word, get_word},
        CancelCase{"ContactWords",
                   [](OpenRecord* r, std::int16_t* b) { return QorWCC(r, 1, kDeviceWR, 0, 30, b); },
                   30, "%01#WCCR00000023", 24, true, false, false, word_value, put_contact_word,
                   get_contact_word},
        CancelCase{"SingleContacts",
                   [](OpenRecord* r, std::int16_t* b) {
                     return QorWCP(r, 1, kDeviceR, 0, 17, b, kShow);
                   },
                   17, "%01#WCP8R00001R00010R00021", 8, true, false, false, contact_value, put_contact,
                   get_contact}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

TEST_F(CancelTest, WithoutAProgressWindowNothingCanCancel) {
  std::vector<std::int16_t> words(60);
  // The caller asks for no window ...
  EXPECT_EQ(QorWrdReadNew(&record_, 1, kDeviceDT, 0, kNoBank, 60, words.data(), kNoProgress, 0),
            0);
  // ... or the record hides them.
  record_.hide_progress = 1;
  EXPECT_EQ(QorWrdRead(&record_, 1, kDeviceDT, 0, kNoBank, 60, words.data()), 0);
  // No window was made by either call.
  EXPECT_EQ(ui_.views, 0);
  // 60 words take frames of 24, 24 and 12, so the two reads send six, none stopped.
  EXPECT_EQ(requests().size(), 6u);
}

}  // namespace
