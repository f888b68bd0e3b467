// Multi-frame transfers of the core library against the simulated PLC,
// through the manager program on a pseudo-terminal: what is written over
// several frames reads back over several parts, with the frames each
// exchange put on the line; a cancel between frames; and another task's
// frame that waits for an exchange to end.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/configuration.h"
#include "plclink/shared_memory.h"
#include "plclink/status_reads.h"
#include "plclink/task_lifecycle.h"
#include "plclink/transfers.h"
#include "testsupport/child.h"

namespace {

using namespace plclink;
using e2e_test::EndToEndTest;
using plcsim::StationMemory;

// The station every case addresses; it shows as "01" after the start character of each expected
// frame.
constexpr std::int16_t kStation = 1;
// Sentinel put in the slot one past each read's range; finding it still there shows the export
// wrote nothing beyond the count it was given.
constexpr std::int16_t kUntouched = 0x7E7E;

// Byte i is 0x30 + 7*i cut to eight bits, so the values wrap: i = 0 gives 0x30, i = 1 gives 0x37,
// and i = 40 gives 0x148, kept as 0x48. Byte i depends only on i, so a shorter pattern is always a
// prefix of a longer one.
std::vector<std::uint8_t> byte_pattern(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(0x30 + i * 7);
  return bytes;
}

// Word i is base + 3*i cut to sixteen bits; with the default base, i = 2 gives 0xA106. Bases from
// 0x8000 up give words that turn negative once seen as int16_t.
std::vector<std::uint16_t> word_pattern(std::size_t count, std::uint16_t base = 0xA100) {
  std::vector<std::uint16_t> words(count);
  for (std::size_t i = 0; i < count; ++i) words[i] = static_cast<std::uint16_t>(base + i * 3);
  return words;
}

// Keeps each word's bit pattern as a signed short for the int16_t exports, so 0xA100 becomes
// -24320; the conversion is modular under C++20, which the file's use of std::span requires.
std::vector<std::int16_t> as_shorts(const std::vector<std::uint16_t>& words) {
  return {words.begin(), words.end()};
}

// Frame texts: bytes "%02X", words low byte first.
std::string hex_bytes(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t n) {
  // Writes two upper-case hex digits per byte for n bytes starting at index from; pair holds the
  // two digits and the terminator. For example, {0x30, 0x37} gives "3037".
  std::string text;
  char pair[3];
  for (std::size_t i = from; i < from + n; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
  }
  return text;
}

std::string hex_words(const std::vector<std::uint16_t>& words, std::size_t from, std::size_t n) {
  std::string text;
  char quad[5];
  for (std::size_t i = from; i < from + n; ++i) {
    // Prints the low byte first, so 0xA100 gives "00A1" and 0x2203 gives "0322"; quad holds the
    // four digits and the terminator.
    std::snprintf(quad, sizeof quad, "%02X%02X", words[i] & 0xFFu, words[i] >> 8u);
    text += quad;
  }
  return text;
}

// A list of `capacity` slots, filled from slot 2 with `values`.
std::vector<std::int32_t> value_list(std::size_t capacity, const std::vector<std::uint16_t>& values) {
  // Slot 0 holds the capacity and slot 1 the index of the next free slot. Thirty values in a list
  // of 33 give {33, 32, v0..v29, 0}, and unused slots stay 0.
  std::vector<std::int32_t> list(capacity, 0);
  list[0] = static_cast<std::int32_t>(capacity);
  list[1] = static_cast<std::int32_t>(2 + values.size());
  for (std::size_t i = 0; i < values.size(); ++i) list[2 + i] = values[i];
  return list;
}

// A list of that capacity that holds nothing, so its fill index is 2.
std::vector<std::int32_t> empty_list(std::size_t capacity) { return value_list(capacity, {}); }

// ---------------------------------------------------------------------------
// Round trips: each row writes over frame boundaries (or sets the PLC's
// memory) and reads back, and names every frame that reached the
// simulator.

struct TransferCase {
  const char* name;
  bool long_frames;  // the station takes extended commands ("<" frames)
  // Optional; when set, it runs before run and puts values into the simulated station's memory.
  std::function<void(plcsim::PlcModel&)> setup;
  std::function<void(OpenRecord&)> run;  // calls the exports and checks what they give
  std::vector<std::string> frames;       // after the status read of a long-frame station
};

// Lets googletest name a failing parameter by its row name alone instead of printing the struct's
// bytes.
void PrintTo(const TransferCase& c, std::ostream* out) { *out << c.name; }

// Takes sim_, record_ and requests() from EndToEndTest and the row from the parameter; both suites
// below share this fixture.
class TransferTest : public EndToEndTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferTest, WritesReadBackOverSeveralFrames) {
  const TransferCase& c = GetParam();
  std::vector<std::string> expected;
  // A long-frame row first reports a model code with extended commands and then reads the
  // station's status. That read goes out as a "%" frame and is expected before the row's own "<"
  // frames.
  if (c.long_frames) {
    plcsim::StationStatus status = sim_.model().status(kStation);
    status.model_code = e2e_test::kModelWithExtendedCommands;
    sim_.model().set_status(kStation, status);
    PlcStatus plc{};
    ASSERT_EQ(QorRTov(&record_, kStation, &plc), 0);
    expected.push_back("%01#RT");
  }
  // Setup runs before the exports so that the reads find the memory the row put there.
  if (c.setup) c.setup(sim_.model());
  c.run(record_);
  expected.insert(expected.end(), c.frames.begin(), c.frames.end());
  // The frames are compared whole and in order, so an extra, missing or reordered frame fails the
  // row.
  EXPECT_EQ(requests(), expected);
}

// Built once and used both by the run lambdas and by the expected frame texts, so both sides see
// the same values.
const auto kBytes100 = byte_pattern(100);
const auto kBytes94 = byte_pattern(94);
const auto kWords600 = word_pattern(600);
const auto kWords100 = word_pattern(100, 0x2200);
const auto kBytes60 = byte_pattern(60);

// continued picks the Qor13/Qor12 pair over Qor11/Qor10. The read takes an inclusive end address,
// so starting at 0x100 with 100 bytes it ends at 0x163.
void byte_round_trip(OpenRecord& record, bool continued, int first, std::size_t count) {
  const auto bytes = byte_pattern(count);
  const int n = static_cast<int>(count);
  ASSERT_EQ(continued ? Qor13(&record, kStation, first, n, bytes.data())
                      : Qor11(&record, kStation, first, n, bytes.data()),
            0);
  // One byte longer than the range and pre-filled with 0xEE, so a byte written past the count
  // shows up in the last check.
  std::vector<std::uint8_t> read(count + 1, 0xEE);
  std::int32_t got = -1;
  ASSERT_EQ(continued ? Qor12(&record, kStation, first, first + n - 1, &got, read.data())
                      : Qor10(&record, kStation, first, first + n - 1, &got, read.data()),
            0);
  EXPECT_EQ(got, n);
  EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.begin() + n), bytes);
  EXPECT_EQ(read.back(), 0xEE) << "nothing past the range";
}

// Writes count words from address 0 and reads them back into a buffer one word longer. In the
// rows, a "%" write frame takes 25 words before a continuation is needed, while "<" frames take 26
// in one frame and split 600 as 507 then 93.
void register_round_trip(OpenRecord& record, std::size_t count) {
  const auto words = as_shorts(word_pattern(count));
  ASSERT_EQ(QorWR(&record, kStation, 0, static_cast<std::int16_t>(count), words.data()), 0);
  std::vector<std::int16_t> read(count + 1, kUntouched);
  ASSERT_EQ(QorRR(&record, kStation, 0, static_cast<std::int16_t>(count), read.data()), 0);
  EXPECT_EQ(std::vector<std::int16_t>(read.begin(), read.end() - 1), words);
  EXPECT_EQ(read.back(), kUntouched);
}

// Slices of the 94-byte pattern. Because byte i depends only on i, they also match what
// byte_round_trip sends for 30 and 31 bytes.
std::string bytes_13(std::size_t from, std::size_t n) { return hex_bytes(kBytes94, from, n); }

// In the byte rows, "#11" writes carry 48 bytes per frame, each frame with its own address range
// (0x100-0x12F, 0x130-0x15F, 0x160-0x163 for 100 bytes). "#13" puts 30 bytes in its first frame
// and up to 32 in each "%01" continuation, and every frame but the last ends with "&" (94 = 30 +
// 32 + 32). A read answered in two parts is followed by one "%01&".
INSTANTIATE_TEST_SUITE_P(
    RoundTrips, TransferTest,
    ::testing::Values(
        TransferCase{"ByteFramesOf48",
                     false,
                     {},
                     [](OpenRecord& r) { byte_round_trip(r, false, 0x100, 100); },
                     {"%01#11" "00100" "0012F" + hex_bytes(kBytes100, 0, 48),
                      "%01#11" "00130" "0015F" + hex_bytes(kBytes100, 48, 48),
                      "%01#11" "00160" "00163" + hex_bytes(kBytes100, 96, 4),
                      "%01#10" "00100" "00163", "%01&"}},
        TransferCase{"ContinuedBytes30",
                     false,
                     {},
                     [](OpenRecord& r) { byte_round_trip(r, true, 0x200, 30); },
                     {"%01#13" "0200" "021D" + bytes_13(0, 30), "%01#12" "0200" "021D"}},
        TransferCase{"ContinuedBytes31",
                     false,
                     {},
                     [](OpenRecord& r) { byte_round_trip(r, true, 0x200, 31); },
                     {"%01#13" "0200" "021E" + bytes_13(0, 30) + "&", "%01" + bytes_13(30, 1),
                      "%01#12" "0200" "021E"}},
        TransferCase{"ContinuedBytes94",
                     false,
                     {},
                     [](OpenRecord& r) { byte_round_trip(r, true, 0x200, 94); },
                     {"%01#13" "0200" "025D" + bytes_13(0, 30) + "&",
                      "%01" + bytes_13(30, 32) + "&", "%01" + bytes_13(62, 32),
                      "%01#12" "0200" "025D", "%01&"}},
        TransferCase{"SystemRegisters25",
                     false,
                     {},
                     [](OpenRecord& r) { register_round_trip(r, 25); },
                     {"%01#WR0" "000" "024" + hex_words(word_pattern(25), 0, 25),
                      "%01#RR0" "000" "024"}},
        TransferCase{"SystemRegisters26",
                     false,
                     {},
                     [](OpenRecord& r) { register_round_trip(r, 26); },
                     {"%01#WR0" "000" "025" + hex_words(word_pattern(26), 0, 25) + "&",
                      "%01" + hex_words(word_pattern(26), 25, 1), "%01#RR0" "000" "025"}},
        TransferCase{"SystemRegisters26InLongFrames",
                     true,
                     {},
                     [](OpenRecord& r) { register_round_trip(r, 26); },
                     {"<01#WR0" "000" "025" + hex_words(word_pattern(26), 0, 26),
                      "<01#RR0" "000" "025"}},
        TransferCase{"SystemRegisters600InLongFrames",
                     true,
                     {},
                     [](OpenRecord& r) { register_round_trip(r, 600); },
                     {"<01#WR0" "000" "599" + hex_words(kWords600, 0, 507) + "&",
                      "<01" + hex_words(kWords600, 507, 93), "<01#RR0" "000" "599", "<01&"}},
        TransferCase{
            "SharedMemoryBytes60",
            false,
            {},
            [](OpenRecord& r) {
              // Each value is one byte widened to a word, and the frames carry it as two hex
              // digits: 47 values in the first frame and 13 in the continuation, over addresses 0
              // to 0x3B.
              const std::vector<std::uint16_t> values(kBytes60.begin(), kBytes60.end());
              ASSERT_EQ(Qor38(&r, kStation, 1, 0, 0, 0, 60, values.data()), 0);
              std::vector<std::int16_t> read(61, kUntouched);
              ASSERT_EQ(Qor37(&r, kStation, 1, 0, 0, 0, 60, read.data()), 0);
              // All values are below 256, so comparing the signed read with the unsigned value is
              // exact.
              for (std::size_t i = 0; i < 60; ++i) EXPECT_EQ(read[i], values[i]) << i;
              EXPECT_EQ(read[60], kUntouched);
            },
            {"%01#38" "1" "00" "00" "0000" "003B" + hex_bytes(kBytes60, 0, 47) + "&",
             "%01" + hex_bytes(kBytes60, 47, 13), "%01#37" "1" "00" "00" "0000" "003B", "%01&"}},
        TransferCase{
            "SharedMemoryOverABankEdge",
            false,
            {},
            [](OpenRecord& r) {
              // Address 1000 is 0x3E8, and the first "#38" frame stops at 0x3FF after 24 words.
              // The other 76 words go under "01" in place of "00", from 0 to 0x4B, and are sent as
              // 23, 27 and 26 words.
              ASSERT_EQ(QorWriteSharedMemory(&r, kStation, 0, 2, 1000, 100, kWords100.data()), 0);
              std::vector<std::int16_t> read(101, kUntouched);
              // The read splits the same way into two "#37" frames. The second is answered in
              // three parts, so two "%01&" follow it.
              ASSERT_EQ(QorReadSharedMemory(&r, kStation, 0, 2, 1000, 100, read.data()), 0);
              EXPECT_EQ(std::vector<std::int16_t>(read.begin(), read.end() - 1), as_shorts(kWords100));
              EXPECT_EQ(read[100], kUntouched);
            },
            {"%01#38" "0" "02" "00" "03E8" "03FF" + hex_words(kWords100, 0, 24),
             "%01#38" "0" "02" "01" "0000" "004B" + hex_words(kWords100, 24, 23) + "&",
             "%01" + hex_words(kWords100, 47, 27) + "&", "%01" + hex_words(kWords100, 74, 26),
             "%01#37" "0" "02" "00" "03E8" "03FF", "%01#37" "0" "02" "01" "0000" "004B", "%01&",
             "%01&"}},
        TransferCase{
            "SharedMemoryThroughValueLists",
            false,
            {},
            [](OpenRecord& r) {
              const auto words = word_pattern(30);
              auto list = value_list(33, words);
              // Thirty words from 0x10 end at 0x2D; they go out as 23 words plus a continuation of
              // 7.
              ASSERT_EQ(qor_smem_write(&r, kStation, 0, 2, 3, 0x10, 30, list.data()), 0);
              EXPECT_EQ(list[1], 2) << "every value sent left the list";
              auto read = empty_list(33);
              ASSERT_EQ(qor_smem_read(&r, kStation, 0, 2, 3, 0x10, 30, read.data()), 0);
              // The fill index moves past the 30 values read: 2 + 30 = 32.
              EXPECT_EQ(read[1], 32);
              for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(read[2 + i], words[i]) << i;
            },
            {"%01#38" "0" "02" "03" "0010" "002D" + hex_words(word_pattern(30), 0, 23) + "&",
             "%01" + hex_words(word_pattern(30), 23, 7), "%01#37" "0" "02" "03" "0010" "002D",
             "%01&"}},
        TransferCase{
            "ConfigurationRange",
            false,
            {},
            [](OpenRecord& r) {
              const auto words = as_shorts(word_pattern(40, 0x5000));
              // The two-byte argument 0x0102 appears low byte first as "0201". The address 0x100
              // and the count 40 appear as six-digit hex, "000100" and "000028", and the 40 words
              // go out as 22 plus 18.
              ASSERT_EQ(QorCG09(&r, kStation, 0x0102, 0x100, 40, words.data()), 0);
              std::vector<std::int16_t> read(41, kUntouched);
              std::uint32_t n = 40;
              // n passes the count in and receives the number of words read back.
              ASSERT_EQ(QorCG0D(&r, kStation, 0x0102, 0x100, &n, read.data()), 0);
              EXPECT_EQ(n, 40u);
              EXPECT_EQ(std::vector<std::int16_t>(read.begin(), read.end() - 1), words);
              EXPECT_EQ(read[40], kUntouched);
            },
            {"%01#CG09" "0201" "000100" "000028" + hex_words(word_pattern(40, 0x5000), 0, 22) + "&",
             "%01" + hex_words(word_pattern(40, 0x5000), 22, 18),
             "%01#CG0D" "0201" "000100" "000028", "%01&"}},
        TransferCase{
            "ConfigurationRangeThroughValueLists",
            false,
            {},
            [](OpenRecord& r) {
              const auto words = word_pattern(30, 0x6000);
              auto list = value_list(32, words);
              // The list starts full, with a fill index of 32. Sending takes the values out and
              // leaves the fill index at 2.
              ASSERT_EQ(qor_cnfdat_writeW(&r, kStation, 0x0102, 0x200, 30, list.data()), 0);
              EXPECT_EQ(list[1], 2);
              auto read = empty_list(40);
              // Reads into a list with ten spare slots; one "%01&" fetches the second part of the
              // answer.
              ASSERT_EQ(qor_cnfdat_readW(&r, kStation, 0x0102, 0x200, 30, read.data()), 0);
              EXPECT_EQ(read[1], 32) << "the words of every part";
              for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(read[2 + i], words[i]) << i;
            },
            {"%01#CG09" "0201" "000200" "00001E" + hex_words(word_pattern(30, 0x6000), 0, 22) + "&",
             "%01" + hex_words(word_pattern(30, 0x6000), 22, 8),
             "%01#CG0D" "0201" "000200" "00001E", "%01&"}}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Reads of what the PLC holds, and the registrations, with their frames.

const auto kProgram = word_pattern(40, 0x1000);

// A head of three values and six entries whose fields grow with the index: entry i holds i + 1,
// 0x100 + i and three 32-bit values, 0x10000 + i, 0x20000 + i and 0x30000 + i.
plcsim::ConfigTable config_table() {
  plcsim::ConfigTable table{0x0A0B, 0x123456, 0x00FF00, {}};
  for (std::uint16_t i = 0; i < 6; ++i) {
    table.entries.push_back({static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(0x100 + i),
                             0x10000u + i, 0x20000u + i, 0x30000u + i});
  }
  return table;
}

INSTANTIATE_TEST_SUITE_P(
    Reads, TransferTest,
    ::testing::Values(
        TransferCase{"ProgramReadEndsAnAnswerInParts",
                     false,
                     [](plcsim::PlcModel& m) {
                       // Puts 40 program words into the station; the read below asks for all of
                       // them.
                       m.edit_memory(kStation, [](StationMemory& s) {
                         for (int i = 0; i < 40; ++i) s.program[i] = kProgram[static_cast<std::size_t>(i)];
                       });
                     },
                     [](OpenRecord& r) {
                       std::vector<std::int16_t> words(40, kUntouched);
                       std::int32_t count = 0;
                       // Asks for words 0 to 39 but gets only the first part's 27. The library
                       // then sends "%01#RCCR00000000" rather than asking for more, so the slot
                       // after those words keeps the sentinel.
                       ASSERT_EQ(QorRP_GR(&r, kStation, 0, 0, 39, &count, words.data()), 0);
                       EXPECT_EQ(count, 27) << "the words of the first frame";
                       for (int i = 0; i < 27; ++i) {
                         EXPECT_EQ(static_cast<std::uint16_t>(words[static_cast<std::size_t>(i)]),
                                   kProgram[static_cast<std::size_t>(i)]);
                       }
                       EXPECT_EQ(words[27], kUntouched);
                     },
                     {"%01#RP" "00000" "00039", "%01#RCCR00000000"}},
        TransferCase{"DataOf3DInParts",
                     true,
                     [](plcsim::PlcModel& m) {
                       m.edit_memory(kStation, [](StationMemory& s) {
                         // Stores number 4321 with 700 words at index 2, which is more than one
                         // "<" answer carries, so one "<01&" follows the 3D02 read.
                         s.data_3d00 = {1, 2, 3};
                         s.data_3d02[2] = {4321, word_pattern(700)};
                       });
                     },
                     [](OpenRecord& r) {
                       std::int16_t a = 0, c = 0;
                       // The middle output is passed as null; the row expects success with the
                       // other two outputs filled.
                       ASSERT_EQ(Qor3D00(&r, kStation, &a, nullptr, &c), 0);
                       EXPECT_EQ(a, 1);
                       EXPECT_EQ(c, 3);
                       std::vector<std::int16_t> words(701, kUntouched);
                       std::int32_t number = 0;
                       // count passes 700 in as the room in words and must come back as 700.
                       std::int32_t count = 700;
                       ASSERT_EQ(Qor3D02(&r, kStation, 2, &number, &count, words.data()), 0);
                       EXPECT_EQ(number, 4321);
                       EXPECT_EQ(count, 700);
                       EXPECT_EQ(std::vector<std::int16_t>(words.begin(), words.end() - 1),
                                 as_shorts(word_pattern(700)));
                     },
                     {"<01#3D00", "<01#3D02", "<01&"}},
        TransferCase{"ConfigurationTableInParts",
                     false,
                     [](plcsim::PlcModel& m) {
                       m.edit_memory(kStation, [](StationMemory& s) { s.config_table = config_table(); });
                     },
                     [](OpenRecord& r) {
                       // Room for seven entries: count passes that capacity in and comes back as
                       // the six the table holds.
                       CgEntry entries[7] = {};
                       std::int16_t count = 7;
                       std::int16_t h1 = 0;
                       std::int32_t h2 = 0, h3 = 0;
                       // Answered in two parts, fetched by "%01#CG020" and one "%01&"; the list
                       // read below repeats the same two frames.
                       ASSERT_EQ(QorCG020(&r, kStation, &count, &h1, &h2, &h3, entries), 0);
                       EXPECT_EQ(count, 6);
                       EXPECT_EQ(h1, 0x0A0B);
                       EXPECT_EQ(h2, 0x123456);
                       EXPECT_EQ(h3, 0x00FF00);
                       for (int i = 0; i < 6; ++i) {
                         EXPECT_EQ(entries[i].first, i + 1);
                         EXPECT_EQ(entries[i].second, 0x100 + i);
                         EXPECT_EQ(entries[i].value3, 0x30000 + i);
                       }
                       // The list keeps the entry count in slot 2 and the third head value in slot
                       // 5, with entries from slot 6 at five slots each. Entry 5 therefore starts
                       // at slot 31, and the fill index ends at 36.
                       auto list = empty_list(40);
                       ASSERT_EQ(qor_cnfctl_readA(&r, kStation, list.data()), 0);
                       EXPECT_EQ(list[2], 6);
                       EXPECT_EQ(list[5], 0x00FF00);
                       EXPECT_EQ(list[1], 6 + 6 * 5) << "every entry of every part";
                       EXPECT_EQ(list[6 + 5 * 5], 6) << "the last entry's first word";
                       EXPECT_EQ(list[6 + 5 * 5 + 2], 0x0005) << "the low four digits of value 1";
                       EXPECT_EQ(list[6 + 5 * 5 + 4], 0x30005);
                     },
                     {"%01#CG020", "%01&", "%01#CG020", "%01&"}},
        TransferCase{"RegistrationInOneFrame",
                     false,
                     {},
                     [](OpenRecord& r) {
                       // The head arguments 1, 2 and 3 go out as "1", "0002" and "003". The first
                       // list is a two-digit count followed by device and address per entry (0x10
                       // as "0010", 100 as "00100"), and the second list starts with a one-digit
                       // count.
                       FirstRegistrationList first{};
                       first.count = 2;
                       first.entries[0] = {kDeviceR, 0x10, 0, 0};
                       first.entries[1] = {kDeviceDT, 100, 0, 0};
                       SecondRegistrationList second{};
                       second.count = 1;
                       second.entries[0] = {kDeviceX, 1, 0, 0};
                       ASSERT_EQ(Qor28(&r, kStation, 1, 2, 3, &first, &second), 0);
                     },
                     {"%01#28" "1" "0002" "003" "02" "R0010" "D00100" "1" "X0001"}},
        TransferCase{"RegistrationInThreeFrames",
                     false,
                     {},
                     [](OpenRecord& r) {
                       // Differs from the row above only in the second list's entry. With that
                       // entry, the exchange becomes three "#EX0028" frames numbered 00, 01 and
                       // 02, carrying the head, the first list and the second list.
                       FirstRegistrationList first{};
                       first.count = 2;
                       first.entries[0] = {kDeviceR, 0x10, 0, 0};
                       first.entries[1] = {kDeviceDT, 100, 0, 0};
                       SecondRegistrationList second{};
                       second.count = 1;
                       second.entries[0] = {kDeviceFL, 7, 0, 3};
                       ASSERT_EQ(Qor28(&r, kStation, 1, 2, 3, &first, &second), 0);
                     },
                     {"%01#EX002800" "1" "0002" "003", "%01#EX002801" "02" "R0010" "D00100",
                      "%01#EX002802" "1" "F0300007"}}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

// The cancel word is set as soon as a read's first part has gone out: the
// library reads it before it asks for the next part, ends the station's
// answer with a command of its own and gives -10100.
TEST_F(EndToEndTest, SharedMemoryReadsStopWhenCancelledBetweenFrames) {
  // Puts the 60 values in place first so that a full read would come in two parts.
  const std::vector<std::uint16_t> values(kBytes60.begin(), kBytes60.end());
  ASSERT_EQ(Qor38(&record_, kStation, 1, 0, 0, 0, 60, values.data()), 0);
  std::vector<std::int16_t> elements(60, kUntouched);
  // A list with room for all 60 values, its two head slots and a few spares.
  auto list = empty_list(70);
  // Each row reads the same 60 values in its own form, and its check looks at what the interrupted
  // read left behind.
  struct Row {
    const char* name;
    std::function<int()> read;
    std::function<void()> check;
  };
  const Row rows[] = {
      {"into elements", [&] { return Qor37(&record_, kStation, 1, 0, 0, 0, 60, elements.data()); },
       [&] {
         for (std::size_t i = 0; i < 54; ++i) EXPECT_EQ(elements[i], values[i]) << "kept from the first part";
         for (std::size_t i = 54; i < 60; ++i) EXPECT_EQ(elements[i], kUntouched) << i;
       }},
      {"into a list", [&] { return qor_smem_read(&record_, kStation, 1, 0, 0, 0, 60, list.data()); },
       [&] {
         EXPECT_EQ(list[0], 70);
         EXPECT_EQ(list[1], 2 + 54) << "the fill index the first part left";
         for (std::size_t i = 2; i < list.size(); ++i) EXPECT_EQ(list[i], 0) << "cleared: " << i;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Frames sent before this row's read are left out of the comparison below.
    const std::size_t before = requests().size();
    std::atomic<bool> first_sent{false};
    // The listener sees each frame the simulator logs. The first frame it sends, the answer to the
    // read's first part, sets the cancel word, and exchange makes every later call do nothing.
    sim_.frame_log().set_listener([&](const plcsim::LogEntry& entry) {
      if (entry.direction == plcsim::Direction::sent && !first_sent.exchange(true)) {
        record_.cancel = 1;
      }
    });
    EXPECT_EQ(row.read(), kMoreFrames);
    // The listener is removed before the cancel word is cleared, so the next row starts with
    // neither left over.
    sim_.frame_log().set_listener(nullptr);
    record_.cancel = 0;
    const auto frames = requests();
    // Only the read's request and the frame that ends the station's answer appear; no "%01&" asks
    // for a second part.
    EXPECT_EQ(std::vector<std::string>(frames.begin() + static_cast<std::ptrdiff_t>(before), frames.end()),
              (std::vector<std::string>{"%01#37" "1" "00" "00" "0000" "003B", "%01#RCCR00000000"}));
    row.check();
  }
}

// Another task of the same manager, in a process of its own, asks for a
// frame while a read in parts is under way: its frame reaches the line
// only after the read's last part.
TEST_F(EndToEndTest, AnotherTasksFrameWaitsForAnExchangeInParts) {
  constexpr std::int16_t kWords = 120;  // five parts in "%" frames
  const auto words = as_shorts(word_pattern(kWords));
  // Writes the 120 words first; the number of frames logged so far marks where the read's own
  // frames begin.
  ASSERT_EQ(QorWR(&record_, kStation, 0, kWords, words.data()), 0);
  const std::size_t before = requests().size();

  // One pipe per direction. The child sends 'o' once its task has started and 'c' just before its
  // status read, and waits for 'g' from the parent in between.
  testsupport::Pipe to_child;
  testsupport::Pipe to_parent;
  // Exit codes 10 to 15 tell which step of the child failed; the test expects 0.
  testsupport::Child other([&]() -> int {
    // Each side closes the pipe ends it does not use, so that each pipe has one writer and one
    // reader.
    to_child.close_write();
    to_parent.close_read();
    auto token = platform::LivenessToken::create();
    if (!token) return 10;
    OpenRecord record{};
    // Opens its own record for "E2E" and starts as a task of the same manager under its own
    // liveness token.
    if (QorFileOpen(&record, "E2E") != 0) return 11;
    if (QorStart(token.value()->id(), &record) != 0) return 12;
    to_parent.send('o');  // open
    // Waits up to 30 s for the go-ahead and fails with 13 on anything else.
    if (to_child.receive(30000) != 'g') return 13;
    to_parent.send('c');  // calling
    PlcStatus status{};
    if (QorRTov(&record, kStation, &status) != 0) return 14;
    return QorClose(&record) == 0 ? 0 : 15;
  });
  to_child.close_read();
  to_parent.close_write();
  // The child must have started its task before the read begins.
  ASSERT_EQ(to_parent.receive(30000), 'o');

  // Once the read's first frame has reached the simulator, the other task
  // calls; the simulator answers when it is about to.
  // Each frame that reaches the line also shows who holds the manager's
  // transaction lock then.
  std::atomic<bool> first_received{false};
  std::vector<int> lock_owners;
  // The manager's shared block; the listener reads it for the owner of the transaction lock.
  const ManagerBlock* manager = QorMgrGetDataHandle(record_.manager_index);
  ASSERT_NE(manager, nullptr);
  // Only frames the simulator receives are recorded. On the first one, the parent lets the child
  // go and waits for its 'c', so the other task is calling while the read is still at its first
  // part.
  sim_.frame_log().set_listener([&](const plcsim::LogEntry& entry) {
    if (entry.direction != plcsim::Direction::received) return;
    lock_owners.push_back(manager->lock_owner);
    if (!first_received.exchange(true)) {
      to_child.send('g');
      (void)to_parent.receive(30000);
    }
  });
  std::vector<std::int16_t> read(kWords, kUntouched);
  // The read runs while the child is already waiting to send, and its five parts must still come
  // back whole.
  EXPECT_EQ(QorRR(&record_, kStation, 0, kWords, read.data()), 0);
  EXPECT_EQ(read, words);
  // The child exits 0 only if its status read and its close both succeeded.
  EXPECT_EQ(other.wait(30000), 0);
  sim_.frame_log().set_listener(nullptr);

  const auto frames = requests();
  // The other task's "%01#RT" comes after the fourth "%01&", the read's last frame, and never
  // between the parts.
  EXPECT_EQ(std::vector<std::string>(frames.begin() + static_cast<std::ptrdiff_t>(before), frames.end()),
            (std::vector<std::string>{"%01#RR0" "000" "119", "%01&", "%01&", "%01&", "%01&",
                                      "%01#RT"}));
  const int task = record_.task_number;
  // The last owner, recorded as the other task's frame arrives, is 0 rather than this task's
  // number.
  EXPECT_EQ(lock_owners, (std::vector<int>{task, task, task, task, task, 0}))
      << "the read held the lock from its first frame to its last";
}

}  // namespace
