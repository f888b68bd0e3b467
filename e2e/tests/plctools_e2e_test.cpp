// plctools' calls on both back ends, with the same expectations: the real
// one through the command library, the manager program and the simulator
// on a pseudo-terminal, and the in-memory one over the simulator's model.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commonlib/library.h"
#include "formula/compiler.h"
#include "formularun/formularun.h"
#include "plclink/codes.h"
#include "plctools/plctools.h"
#include "plcsim/simulator.h"
#include "e2e_fixture.h"
#include "plctools_backends.h"
#include "private_install.h"
#include "testsupport/environment.h"
#include "platform/endpoint.h"
#include "plclink/task_lifecycle.h"
#include "plctools/tools.h"
#include "testsupport/wait.h"
#include "plclink/blocks_api.h"

namespace {

using namespace plclink;
using e2e_test::CoreBackend;
using e2e_test::MemoryBackend;
using plcsim::Area;
using plctools::DeviceReadItem;

// Bank argument for no bank; a real bank such as 3 is refused with kErrBadArgument in the argument
// test.
constexpr std::int16_t kNoBank = -1;
constexpr std::int16_t kStation = 1;
// The station checks mark this station absent in the model, so exchanges with it end in
// kErrNoReply.
constexpr std::int16_t kMissingStation = 9;

// A read list with room for its items.
class ReadList {
 public:
  // The storage is a vector of 64-bit words, so the list is 8-byte aligned for the cast in list().
  // The byte size is rounded up to whole words: a size of 44 bytes gives (44 + 7) / 8 = 6 words,
  // 48 bytes.
  explicit ReadList(const std::vector<std::pair<int, int>>& devices)
      : storage_((plctools::read_list_bytes(static_cast<std::int32_t>(devices.size())) + 7) / 8) {
    list()->count = static_cast<std::int32_t>(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
      // Each item starts with value 0, so a value the call leaves alone reads as 0.
      list()->items[i] = DeviceReadItem{devices[i].first, devices[i].second, 0, 0};
    }
  }
  DeviceReadList* list() { return reinterpret_cast<DeviceReadList*>(storage_.data()); }
  // Copies every item's value in list order, so a whole read can be checked in one expectation,
  // duplicates included.
  std::vector<int> values() {
    std::vector<int> out;
    for (std::int32_t i = 0; i < list()->count; ++i) out.push_back(list()->items[i].value);
    return out;
  }

 private:
  std::vector<std::uint64_t> storage_;
};

// Each TYPED_TEST below runs once per back end in Backends, with the same expectations, so the
// in-memory tools must agree with what the line back end does.
template <typename Backend>
class PlcToolsTest : public ::testing::Test {
 protected:
  // The backend's start uses ASSERT in a void method, which returns only from start, so SetUp
  // checks for a fatal failure itself before installing the tools and opening. The tools are
  // installed before PlcSetDataFile and PlcOpen.
  void SetUp() override {
    backend_.start();
    if (HasFatalFailure()) return;
    plctools::set_tools(&backend_.tools());
    const auto dir = testsupport::make_temp_dir("tools");
    // REGISTERS=4 matches the link area test, where four link registers are read and the fifth
    // table word keeps its fill of -7.
    testsupport::write_file(dir / "TAVRO.DAT",
                            "[LINKAREA]\r\nREGISTERS=4\r\n[LINKTYPE]\r\n52=2\r\n");
    ASSERT_EQ(PlcSetDataFile((dir / "TAVRO.DAT").c_str()), 0);
    // Core gives an unopened record of program "E2E"; memory gives an empty one. PlcOpen then
    // opens it against the backend's window id.
    record_ = backend_.record();
    ASSERT_EQ(PlcOpen(backend_.window(), &work_, &record_), 0);
  }

  void TearDown() override {
    // PlcClose leaves task_number at 0, as the Ethernet test checks, so a test that closed the
    // record itself is not closed a second time here.
    if (record_.task_number != 0) {
      EXPECT_EQ(PlcClose(&record_), 0);
    }
    // The tools are uninstalled before the backend that owns them is stopped.
    plctools::set_tools(nullptr);
    backend_.stop();
  }

  plcsim::PlcModel& model() { return backend_.model(); }

  Backend backend_;
  PlcWorkBlock work_{};
  OpenRecord record_{};
};

using Backends = ::testing::Types<MemoryBackend, CoreBackend>;
// MemoryBackend is listed first, so each test runs over the model alone before the line.
TYPED_TEST_SUITE(PlcToolsTest, Backends);

TYPED_TEST(PlcToolsTest, WordsWrittenAreReadBackAndNameTheirExchange) {
  // -2 is stored in the model as the unsigned word 0xFFFE at DT101; read back it compares equal
  // again as a signed value.
  std::array<std::int16_t, 3> written = {1234, -2, 0x7FFF};
  ASSERT_EQ(PlcWriteWords(&this->work_, &this->record_, kStation, kDeviceDT, 100, kNoBank, 3,
                          written.data()),
            0);
  // The work block records the last exchange's node and command; later tests check these after
  // both successes and failures.
  EXPECT_EQ(this->work_.node, kStation);
  EXPECT_EQ(this->work_.command, plctools::command::kWriteWords);
  EXPECT_EQ(this->model().word(kStation, Area::DT, 101), 0xFFFE);

  std::array<std::int16_t, 3> read{};
  ASSERT_EQ(PlcReadWords(&this->work_, &this->record_, kStation, kDeviceDT, 100, kNoBank, 3,
                         read.data()),
            0);
  EXPECT_EQ(read, written);
  EXPECT_EQ(this->work_.command, plctools::command::kReadWords);

  // Set values, and relays as words.
  this->model().set_word(kStation, Area::SV, 5, 77);
  std::int16_t sv = 0;
  // Set values (SV) go through their own read command, kReadSetValues, not kReadWords.
  ASSERT_EQ(PlcReadWords(&this->work_, &this->record_, kStation, kDeviceSV, 5, kNoBank, 1, &sv),
            0);
  EXPECT_EQ(sv, 77);
  EXPECT_EQ(this->work_.command, plctools::command::kReadSetValues);
  // WR3 covers contacts R30 to R3F; 0x0101 sets bits 0 and 8, so contact 3 * 16 + 8 = 56 (R38) is
  // on, and the write uses the contact-word command.
  std::int16_t relays = 0x0101;
  ASSERT_EQ(PlcWriteWords(&this->work_, &this->record_, kStation, kDeviceWR, 3, kNoBank, 1,
                          &relays),
            0);
  EXPECT_TRUE(this->model().contact(kStation, Area::R, 3 * 16 + 8));
  EXPECT_EQ(this->work_.command, plctools::command::kWriteContactWords);
}

TYPED_TEST(PlcToolsTest, ContactsAreReadWrittenAndPulsed) {
  // The bank comes before the contact number here, unlike PlcReadWords where the address comes
  // first.
  ASSERT_EQ(PlcWriteBit(&this->work_, &this->record_, kStation, kDeviceR, kNoBank, 0x10A, 1), 0);
  EXPECT_TRUE(this->model().contact(kStation, Area::R, 0x10A));
  std::int16_t value = -1;
  ASSERT_EQ(PlcReadBit(&this->work_, &this->record_, kStation, kDeviceR, kNoBank, 0x10A, &value),
            0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(this->work_.command, plctools::command::kReadContacts);

  std::array<std::int16_t, 3> kinds = {kDeviceY, kDeviceL, kDeviceT};
  std::array<std::int32_t, 3> numbers = {0x21, 0x30F, 12};
  std::array<std::int16_t, 3> values = {1, 5, 1};  // any non-zero value is on
  // T12 is cleared first so the check below shows the write turned it on.
  this->model().set_contact(kStation, Area::T, 12, false);
  ASSERT_EQ(PlcWriteBits(&this->work_, &this->record_, 3, kStation, kinds.data(), numbers.data(),
                         values.data(), 0),
            0);
  EXPECT_TRUE(this->model().contact(kStation, Area::Y, 0x21));
  EXPECT_TRUE(this->model().contact(kStation, Area::L, 0x30F));
  EXPECT_TRUE(this->model().contact(kStation, Area::T, 12));

  // A pulse: on while the tools wait PLUSTIME x 100 ms, off afterwards.
  bool on_during_wait = false;
  // Samples Y40 inside the wait; a width of 5 gives one sleep of 5 x 100 = 500 ms, after which the
  // contact is off again.
  this->backend_.on_sleep = [&] { on_during_wait = this->model().contact(kStation, Area::Y, 0x40); };
  ASSERT_EQ(PlcPulseBit(&this->work_, &this->record_, kStation, kDeviceY, 0x40, 5), 0);
  EXPECT_EQ(this->backend_.sleeps(), std::vector<std::uint32_t>{500});
  EXPECT_TRUE(on_during_wait);
  EXPECT_FALSE(this->model().contact(kStation, Area::Y, 0x40));
}

TYPED_TEST(PlcToolsTest, StationCheckSetsStateWordAndLinkType) {
  // Station 2 reports model code 0x52 and is checked as kLinkTypeUnsigned; station 1 keeps its
  // default status and is checked as kLinkTypeStandard.
  plcsim::StationStatus status = this->model().status(2);
  status.model_code = 0x52;
  this->model().set_status(2, status);
  this->model().set_station_present(kMissingStation, false);
  // Reset so the silent state seen afterwards comes from the check and not from the work block's
  // start.
  this->work_.station_state[kMissingStation] = 0;

  EXPECT_EQ(PlcCheckStation(&this->work_, &this->record_, kStation), 0);
  EXPECT_EQ(this->work_.station_state[kStation], plctools::kStationAnswers);
  EXPECT_EQ(this->work_.link_type[kStation], plctools::kLinkTypeStandard);
  EXPECT_EQ(PlcCheckStation(&this->work_, &this->record_, 2), 0);
  EXPECT_EQ(this->work_.link_type[2], plctools::kLinkTypeUnsigned);
  EXPECT_EQ(this->work_.command, plctools::command::kReadStatus);

  // A failed check still records its node and command in the work block.
  EXPECT_EQ(PlcCheckStation(&this->work_, &this->record_, kMissingStation), kErrNoReply);
  EXPECT_EQ(this->work_.station_state[kMissingStation], plctools::kStationSilent);
  EXPECT_EQ(this->work_.node, kMissingStation);
  EXPECT_EQ(this->work_.command, plctools::command::kReadStatus);
}

TYPED_TEST(PlcToolsTest, ReadListFillsEveryItemAndDuplicate) {
  // DT a holds a + 1, so DT3 reads 4 and DT20 reads 21.
  for (int a = 0; a < 30; ++a) this->model().set_word(kStation, Area::DT, a, static_cast<std::uint16_t>(a + 1));
  // 0xFFFF comes back as -1: list values are signed.
  this->model().set_word(kStation, Area::DT, 500, 0xFFFF);
  this->model().set_word(kStation, Area::LD, 7, 70);
  // Word 0x8001 in R10 turns on bit 0 (R100) and bit 15 (R10F) and leaves R101 off; read as the
  // word WR10 it gives -32767.
  this->model().set_word(kStation, Area::R, 10, 0x8001);  // R100 and R10F
  this->model().set_contact(kStation, Area::X, 0x25, true);
  this->model().set_contact(kStation, Area::C, 20, true);

  // DT3 and X25 appear twice; both copies of each are filled with the same value.
  ReadList words({{kDeviceDT, 3}, {kDeviceDT, 500}, {kDeviceDT, 20}, {kDeviceLD, 7},
                  {kDeviceDT, 3}, {kDeviceWR, 10}});
  ReadList bits({{kDeviceR, 10 * 16}, {kDeviceR, 10 * 16 + 1}, {kDeviceR, 10 * 16 + 15},
                 {kDeviceX, 0x25}, {kDeviceC, 20}, {kDeviceX, 0x25}});
  const std::size_t frames_before = this->backend_.frames();
  // With the last argument 1, nearby data words share one frame (DT3 to DT20); the 0 used further
  // down reads each device in its own exchange.
  ASSERT_EQ(PlcReadList(&this->work_, &this->record_, kStation, bits.list(), words.list(), 1), 0);
  EXPECT_EQ(words.values(), (std::vector<int>{4, -1, 21, 70, 4, -32767}));
  EXPECT_EQ(bits.values(), (std::vector<int>{1, 0, 1, 1, 1, 1}));
  // Frame counts are checked only on the line back end; the memory one reports no frames.
  if constexpr (TypeParam::kHasLine) {
    // DT3..DT20 in one frame, DT500, LD7, WR10, and the five contacts in one
    // frame of single contacts.
    EXPECT_EQ(this->backend_.frames() - frames_before, 5u);
  }

  // One exchange per device: the same values.
  ReadList again({{kDeviceDT, 3}, {kDeviceDT, 4}});
  // A null bit list is accepted when only words are read.
  ASSERT_EQ(PlcReadList(&this->work_, &this->record_, kStation, nullptr, again.list(), 0), 0);
  EXPECT_EQ(again.values(), (std::vector<int>{4, 5}));
}

// Every refusal below must come before any frame is sent, which the unchanged frame count at the
// end checks.
TYPED_TEST(PlcToolsTest, MainProgramDevicesAndBadArgumentsAreRefusedBeforeAnyExchange) {
  const std::size_t frames_before = this->backend_.frames();
  std::int16_t word = 0;
  std::int16_t bit = 0;
  EXPECT_EQ(PlcReadWords(&this->work_, &this->record_, kStation, kDeviceDT, 0, 3, 1, &word),
            kErrBadArgument);  // a bank
  // Device kinds 17, 18 and 22 are refused by the word read, the bit read and the bit write.
  EXPECT_EQ(PlcReadWords(&this->work_, &this->record_, kStation, 17, 0, kNoBank, 1, &word),
            kErrBadArgument);
  EXPECT_EQ(PlcReadBit(&this->work_, &this->record_, kStation, 18, kNoBank, 5, &bit),
            kErrBadArgument);
  EXPECT_EQ(PlcWriteBit(&this->work_, &this->record_, kStation, 22, kNoBank, 5, 1),
            kErrBadArgument);
  // A count of zero has its own code, kErrCountBelowOne, not kErrBadArgument.
  EXPECT_EQ(PlcReadWords(&this->work_, &this->record_, kStation, kDeviceDT, 0, kNoBank, 0, &word),
            kErrCountBelowOne);
  ReadList events({{22, 1}});
  EXPECT_EQ(PlcReadList(&this->work_, &this->record_, kStation, events.list(), nullptr, 1),
            kErrBadArgument);
  // A word device placed in the bit list is refused.
  ReadList words_as_bits({{kDeviceDT, 1}});
  EXPECT_EQ(PlcReadList(&this->work_, &this->record_, kStation, words_as_bits.list(), nullptr, 1),
            kErrBadArgument);
  // Station 255 is refused as an argument, not tried on the line.
  EXPECT_EQ(PlcCheckStation(&this->work_, &this->record_, 255), kErrBadArgument);
  // A null work block is refused too.
  EXPECT_EQ(PlcReadWords(nullptr, &this->record_, kStation, kDeviceDT, 0, kNoBank, 1, &word),
            kErrBadArgument);
  EXPECT_EQ(this->backend_.frames(), frames_before);
}

TYPED_TEST(PlcToolsTest, LinkAreaFollowsTheRelayTableAndTheLinkRegisters) {
  // Rows: node 2 WR10 two words, node 3 WL0 one word.
  const std::array<std::int16_t, 15> rows = {2, 0, 10, 2, 2, 3, 1, 0, 1, 3, -1, 0, 0, 0, 0};
  ASSERT_EQ(PlcSetRelayTable(3, rows.data()), 0);
  this->model().set_word(2, Area::R, 10, 0x1111);
  this->model().set_word(2, Area::R, 11, 0x2222);
  this->model().set_word(3, Area::L, 0, 0x3333);
  for (int m = 0; m < 5; ++m) this->model().set_word(kStation, Area::LD, m, static_cast<std::uint16_t>(100 + m));

  // Filled with -7 so words the read leaves untouched can be told from words it wrote.
  std::vector<std::int16_t> table(plctools::kLinkTableWords, -7);
  // Own station as a zero-based index: station 1 gives 0.
  const int own = kStation - 1;
  // Relay words follow the relay table: node 2's R10 and R11 land in words 0 and 1, node 3's L0 in
  // word 2, and word 3 is 0. Another station's block, from kLinkWordsPerStation on, keeps -7.
  ASSERT_EQ(PlcReadLinkArea(&this->work_, table.data(), &this->record_, own), 0);
  EXPECT_EQ(table[0], 0x1111);
  EXPECT_EQ(table[1], 0x2222);
  EXPECT_EQ(table[2], 0x3333);
  EXPECT_EQ(table[3], 0);
  EXPECT_EQ(table[plctools::kLinkWordsPerStation], -7);  // another station's block
  // Link registers LD0 to LD3 are copied from kLinkRegisterBase on; with REGISTERS=4 the fifth
  // word keeps -7.
  EXPECT_EQ((std::vector<std::int16_t>(table.begin() + plctools::kLinkRegisterBase,
                                       table.begin() + plctools::kLinkRegisterBase + 5)),
            (std::vector<std::int16_t>{100, 101, 102, 103, -7}));

  // One relay word refreshed alone.
  this->model().set_word(2, Area::R, 11, 0x4444);
  // R10 changes too, but only word 1 is listed, so table[0] keeps 0x1111.
  this->model().set_word(2, Area::R, 10, 0x5555);
  PlcLinkWordList list{};
  // Adding the same table word twice keeps a single entry; the refresh empties the list
  // afterwards.
  ASSERT_EQ(PlcAddLinkWord(table.data(), &list, 1), 0);
  ASSERT_EQ(PlcAddLinkWord(table.data(), &list, 1), 0);
  EXPECT_EQ(list.count, 1);
  const std::size_t frames_before = this->backend_.frames();
  ASSERT_EQ(PlcReadLinkWords(&this->work_, &this->record_, own, &list), 0);
  EXPECT_EQ(table[1], 0x4444);
  EXPECT_EQ(table[0], 0x1111);
  EXPECT_EQ(list.count, 0);
  // The refresh reads from node 2, the owner of table word 1.
  EXPECT_EQ(this->work_.node, 2);
  if constexpr (TypeParam::kHasLine) {
    EXPECT_EQ(this->backend_.frames() - frames_before, 1u);
  }

  // A station that does not answer leaves the block as it was.
  this->model().set_station_present(3, false);
  // With station 3 silent the sync returns kErrNoReply, and even station 2's changed R10 (0x5555)
  // does not reach table[0], which keeps 0x1111; the work block names node 3.
  ASSERT_EQ(PlcSyncLinkArea(&this->work_, table.data(), &this->record_, own), kErrNoReply);
  EXPECT_EQ(table[0], 0x1111);
  EXPECT_EQ(this->work_.node, 3);
}

TYPED_TEST(PlcToolsTest, ClosedConnectionRefusesExchanges) {
  ASSERT_EQ(PlcClose(&this->record_), 0);
  std::int16_t word = 0;
  EXPECT_EQ(PlcReadWords(&this->work_, &this->record_, kStation, kDeviceDT, 0, kNoBank, 1, &word),
            kErrTaskNotOpen);
}

TYPED_TEST(PlcToolsTest, CallsOfOtherLinesAndBoardListsWorkOnThisLine) {
  // These calls for other line kinds return 0 on this line.
  EXPECT_EQ(PlcEtherInit(), 0);
  EXPECT_EQ(PlcStartLink(&this->record_), 0);
  EXPECT_EQ(PlcSelectStation(&this->record_, kStation), 0);
  EXPECT_EQ(PlcServerAttach(&this->record_), 0);

  // One list of words and contacts, as the board connections read it.
  this->model().set_word(kStation, Area::FL, 12, 0xFFFE);
  this->model().set_contact(kStation, Area::Y, 0x31, true);
  // Words and contacts share one list; FL12 holding 0xFFFE reads -2 in both places it appears.
  ReadList list({{kDeviceFL, 12}, {kDeviceY, 0x31}, {kDeviceY, 0x32}, {kDeviceFL, 12}});
  ASSERT_EQ(PlcReadBoardList(&this->record_, &this->work_, kStation, list.list()), 0);
  EXPECT_EQ(list.values(), (std::vector<int>{-2, 1, 0, -2}));

  // The Ethernet forms open and close as the plain ones on this line.
  std::vector<std::int16_t> station_enable(plctools::kStations, 0);
  ASSERT_EQ(PlcCloseEther(&this->record_, station_enable.data()), 0);
  // After PlcCloseEther the record is replaced with a fresh, unopened one before PlcOpenEther.
  this->record_ = this->backend_.record();
  ASSERT_EQ(PlcOpenEther(this->backend_.window(), &this->work_, &this->record_,
                         station_enable.data()),
            0);
  std::int16_t word = 0;
  EXPECT_EQ(PlcReadWords(&this->work_, &this->record_, kStation, kDeviceFL, 12, kNoBank, 1, &word),
            0);
  EXPECT_EQ(word, -2);
}

// ---------------------------------------------------------------------------
// formularun over either back end: the formulas read their devices through
// plctools.

class FormulaNames final : public formula::DeviceNames {
 public:
  // Only "DT" counts as a formula device, every name maps to kDeviceDT, and a number is in range
  // only when it is not empty and at most 32764.
  bool is_formula_device(std::string_view name) const override { return name == "DT"; }
  int kind_of(std::string_view) const override { return kDeviceDT; }
  bool within_range(std::string_view, std::string_view number) const override {
    return !number.empty() && std::stol(std::string(number)) <= 32764;
  }
};

TYPED_TEST(PlcToolsTest, FormulasConvertBothWaysWithDevicesReadThroughTheTools) {
  const auto work = testsupport::make_temp_dir("work");
  auto file = std::make_unique<settingsfiles::FormulaFile>();
  // The whole file is zeroed, so record slots past the three formulas stay empty, before the
  // current header is set.
  std::memset(file.get(), 0, sizeof *file);
  file->header = settingsfiles::current_header();
  const std::pair<const char*, const char*> formulas[] = {
      {"X*10/4", "X*4/10"}, {"?DT100+X", "X-W2DT7"}, {"X/1DT9", ""}};
  for (std::size_t i = 0; i < std::size(formulas); ++i) {
    std::strcpy(file->records[i].read, formulas[i].first);
    std::strcpy(file->records[i].write, formulas[i].second);
  }
  // Every expression must compile before the file's raw bytes are written as W_WRDCAL.PLC into the
  // folder that is then set as the work folder, ahead of FormulaInit.
  ASSERT_EQ(formula::compile_all(*file, FormulaNames()).erroneous_expressions, 0);
  testsupport::write_file(work / "W_WRDCAL.PLC",
                          std::string(reinterpret_cast<const char*>(file.get()), sizeof *file));
  commonlib_W_vSetWorkFolder(work.c_str());
  ASSERT_EQ(FormulaInit(), FORMULA_READY);

  // DT100 of station 1 holds -30, so formula 2 read gives 100 + (-30) = 70.
  this->model().set_word(kStation, Area::DT, 100, static_cast<std::uint16_t>(-30));
  // DT7 of station 2 holds 0xFFFF; the W form takes it unsigned, so formula 2 write gives 65536 -
  // 65535 = 1.
  this->model().set_word(2, Area::DT, 7, 0xFFFF);
  struct Case {
    std::int16_t formula;
    std::int16_t direction;
    double in;
    int code;
    double out;
  };
  const Case cases[] = {
      {1, 0, 8, FORMULA_READY, 20},
      {1, 1, 20, FORMULA_READY, 8},
      {2, 0, 100, FORMULA_READY, 70},       // DT100 of the caller's station, signed
      {2, 1, 65536, FORMULA_READY, 1},      // DT7 of station 2 in the W form: unsigned
      {3, 0, 5, FORMULA_DIVISION_BY_ZERO, 5},  // DT9 of station 1 is 0
      {3, 1, 5, FORMULA_READY, 5},          // an empty Write expression keeps the value
  };
  for (const Case& c : cases) {
    double value = c.in;
    // Direction 0 applies the read expression and 1 the write expression. For formula 3 read, DT9
    // of station 1 is 0, so FORMULA_DIVISION_BY_ZERO comes back and the value stays 5.
    EXPECT_EQ(FormulaApply(&this->work_, &this->record_, kStation, c.formula, c.direction, &value),
              c.code)
        << c.formula << "/" << c.direction;
    EXPECT_DOUBLE_EQ(value, c.out) << c.formula << "/" << c.direction;
  }

  // A device of a station that does not answer fails the conversion.
  this->model().set_station_present(2, false);
  double value = 3;
  // A failed device read returns the exchange's error, leaves the value at 3 and records node 2.
  EXPECT_EQ(FormulaApply(&this->work_, &this->record_, kStation, 2, 1, &value), kErrNoReply);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(this->work_.node, 2);
}

// The main program's unit connections use the tools on the manager's
// Ethernet line: a task of port kind 8 to a unit listening on 127.0.0.2.
TEST(PlcToolsEthernet, AUnitTaskOpensReadsWordsAndAListAndCloses) {
  ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
  ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
  plcsim::SimulatorOptions options;
  // Port 0 lets the simulator choose one; tcp_port() then gives it for PLC_PORT in the settings.
  options.tcp_server = plcsim::TcpAddress{"127.0.0.2", 0};
  plcsim::Simulator unit(options);
  ASSERT_TRUE(unit.start().ok());
  const std::string settings = "[SOFTNAME]\r\nE2E=" + std::to_string(kPortCodeEthernet17) +
                               "\r\n[IPUNIT_E2E]\r\nET_SETTING_TITLE=Press\r\nIPAUTO=0\r\nCOMP_IP=127.0.0.1\r\n"
                               "COMP_PORT=0\r\nCOMP_STATION=64\r\nPLC_IP=127.0.0.2\r\nPLC_PORT=" +
                               std::to_string(unit.tcp_port()) +
                               "\r\nPLC_STATION=1\r\nHEADER=1\r\nIPUNIT_TIMEOUT=1\r\nCONTIME=5\r\n";
  e2e::install_privately(testsupport::make_temp_dir("install"), settings, e2e_test::kPlcTable);
  auto window = platform::LivenessToken::create();
  ASSERT_TRUE(window);
  // No sleep callback here: this test sends no pulse.
  auto tools = plctools::make_core_tools(nullptr);
  plctools::set_tools(tools.get());

  OpenRecord record{};
  ASSERT_EQ(QorFileOpen(&record, "E2E"), 0);
  // The settings' SOFTNAME entry puts program E2E on the Ethernet port kind.
  ASSERT_EQ(record.port_kind, kPortEthernet17);
  PlcWorkBlock work{};
  ASSERT_EQ(PlcOpen((*window)->id(), &work, &record), 0);
  EXPECT_NE(record.task_number, 0);
  EXPECT_EQ(PlcCheckStation(&work, &record, kStation), 0);
  EXPECT_EQ(work.station_state[kStation], plctools::kStationAnswers);

  std::array<std::int16_t, 2> written = {321, -5};
  ASSERT_EQ(PlcWriteWords(&work, &record, kStation, kDeviceDT, 40, kNoBank, 2, written.data()), 0);
  EXPECT_EQ(unit.model().word(kStation, Area::DT, 40), 321);
  std::array<std::int16_t, 2> read{};
  ASSERT_EQ(PlcReadWords(&work, &record, kStation, kDeviceDT, 40, kNoBank, 2, read.data()), 0);
  EXPECT_EQ(read, written);

  unit.model().set_contact(kStation, Area::R, 0x21, true);
  ReadList words({{kDeviceDT, 40}, {kDeviceDT, 41}});
  ReadList bits({{kDeviceR, 0x21}, {kDeviceR, 0x22}});
  ASSERT_EQ(PlcReadList(&work, &record, kStation, bits.list(), words.list(), 1), 0);
  EXPECT_EQ(words.values(), (std::vector<int>{321, -5}));
  EXPECT_EQ(bits.values(), (std::vector<int>{1, 0}));
  EXPECT_FALSE(unit.frame_log().entries(plcsim::Direction::received).empty()) << "the frames went to the unit";

  // Kept for the window check after closing; manager_windows is indexed from 1, hence manager - 1.
  const int manager = record.manager_index;
  EXPECT_EQ(PlcClose(&record), 0);
  EXPECT_EQ(record.task_number, 0);
  // The manager clears its window slot some time after the close, so the check is repeated until
  // it holds.
  EXPECT_TRUE(testsupport::eventually([&] { return QorGetDataHandle(nullptr)->manager_windows[manager - 1] == 0; }));
  plctools::set_tools(nullptr);
}

}  // namespace
