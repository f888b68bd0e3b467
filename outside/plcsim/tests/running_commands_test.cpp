// The program of a running PLC changed block by block ("#31", "#32", and
// in numbered blocks), with a program check a test arms; the unit's
// configuration area ("#CG100", "#CG110"); the sample trace ("#2D") and
// its answer cut where a test asks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plcsim/channel.h"
#include "plcsim/command_engine.h"
#include "plcsim/plc_model.h"
#include "plcsim/protocol_codes.h"

namespace plcsim {
namespace {

// Folds a result into the reply text without station header or check code: "$" plus echo and data
// on success, "!" plus the error code otherwise.
std::string answer(PlcModel& model, int station, std::string_view command) {
  CommandResult r = execute_command(model, station, command);
  return r.ok ? "$" + r.echo + r.data : "!" + r.code;
}

std::string words(std::initializer_list<std::uint16_t> values) {
  std::string text;
  for (const std::uint16_t v : values) text += word_to_text(v);
  return text;
}

// Block 0 is the program area read up to `program_size`; any other number reads that numbered
// block, and `at()` throws if the block does not exist.
std::vector<std::uint16_t> program(const PlcModel& model, int block = 0) {
  const StationMemory memory = model.memory(1);
  if (block != 0) return memory.program_blocks.at(block).words;
  std::vector<std::uint16_t> out;
  for (int i = 0; i < memory.program_size; ++i) out.push_back(memory.program.at(i));
  return out;
}

class RunningCommands : public ::testing::Test {
 protected:
  // Station 1 gets extended commands so the numbered "EX" forms are accepted; its program is four
  // words A0 to A3, and block 2 holds B0, B1.
  void SetUp() override {
    StationStatus status = model.status(1);
    status.extended_commands = true;
    model.set_status(1, status);
    model.edit_memory(1, [](StationMemory& m) {
      m.program_size = 4;
      for (int i = 0; i < 4; ++i) m.program[i] = static_cast<std::uint16_t>(0xA0 + i);
      m.program_blocks[2].words = {0xB0, 0xB1};
    });
  }
  PlcModel model;
};

TEST_F(RunningCommands, LadderBlocksReplaceAndInsertProgramWords) {
  struct Row {
    std::string command;
    std::string expected;
    std::vector<std::uint16_t> program;  // the program area after it
  };
  // Rows run in order on the same program, and a refused row leaves it unchanged. "31" replaces
  // words first..second inclusive: 1..2 of {A0,A1,A2,A3} with {1,2,3} gives {A0,1,2,3,A3}. "32"
  // inserts before a position, and inserting at 6 on a six-word program appends. Replacing 0..6
  // with {5} leaves {5}.
  const std::vector<Row> rows = {
      {"31" "00001" "00002" "0003" + words({1, 2, 3}), "$31", {0xA0, 1, 2, 3, 0xA3}},
      {"32" "00000" "0001" + words({9}), "$32", {9, 0xA0, 1, 2, 3, 0xA3}},
      {"32" "00006" "0001" + words({7}), "$32", {9, 0xA0, 1, 2, 3, 0xA3, 7}},
      {"31" "00000" "00006" "0001" + words({5}), "$31", {5}},
      {"32" "00002" "0001" + words({7}), "!61", {5}},             // past the program's end
      {"31" "00001" "00000" "0001" + words({7}), "!61", {5}},     // second before first
      {"31" "00000" "00000" "0002" + words({7}), "!41", {5}},     // fewer words than counted
      {"31" "0000" "00000" "0001" + words({7}), "!41", {5}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(answer(model, 1, r.command), r.expected) << r.command;
    EXPECT_EQ(program(model), r.program) << r.command;
  }
  // The same commands on block 02: replacing 0..0 of {B0,B1} with {3,4} gives {3,4,B1}, and
  // inserting 6 at 2 gives {3,4,6,B1}.
  EXPECT_EQ(answer(model, 1, "EX003102" "00000" "00000" "0002" + words({3, 4})), "$EX003102");
  EXPECT_EQ(answer(model, 1, "EX003202" "00002" "0001" + words({6})), "$EX003202");
  EXPECT_EQ(program(model, 2), (std::vector<std::uint16_t>{3, 4, 6, 0xB1}));
  // The block's `value1` follows its word count after the writes.
  EXPECT_EQ(model.memory(1).program_blocks.at(2).value1, 4) << "the block's size";
}

TEST_F(RunningCommands, AnArmedProgramCheckFailsOneWriteAndKeepsTheProgram) {
  model.edit_memory(1, [](StationMemory& m) { m.ladder_check_failure = LadderCheckFailure{0x4A, 123}; });
  // The armed failure answers with a flag 1, the code 4A and the number as five digits, and leaves
  // the program untouched.
  EXPECT_EQ(answer(model, 1, "31" "00000" "00000" "0001" + words({1})), "$31" "1" "4A" "00123");
  EXPECT_EQ(program(model), (std::vector<std::uint16_t>{0xA0, 0xA1, 0xA2, 0xA3}));
  EXPECT_EQ(answer(model, 1, "31" "00000" "00000" "0001" + words({1})), "$31")
      << "armed for one write";
  EXPECT_EQ(program(model).front(), 1);
  StationStatus plain = model.status(2);
  plain.extended_commands = false;
  model.set_status(2, plain);
  // Station 2 has extended commands off, so the numbered form is refused with 42.
  EXPECT_EQ(answer(model, 2, "EX003102" "00000" "00000" "0001" + words({1})), "!42");
}

TEST_F(RunningCommands, ConfigurationAreaIsReplacedAndReadWhole) {
  // The read gives the word count first: 0 for an empty area, then 3 followed by the three words
  // written.
  EXPECT_EQ(answer(model, 1, "CG100"), "$CG10" + words({0}));
  EXPECT_EQ(answer(model, 1, "CG110" + words({0x1234, 0xBEEF, 7})), "$CG11");
  EXPECT_EQ(answer(model, 1, "CG100"), "$CG10" + words({3, 0x1234, 0xBEEF, 7}));
  // A write whose text is not whole words, or holds characters other than digits, is refused with
  // 41.
  EXPECT_EQ(answer(model, 1, "CG110" "123"), "!41");
  EXPECT_EQ(answer(model, 1, "CG110" "12XY"), "!41");
  EXPECT_EQ(model.memory(1).config_area.size(), 3u) << "a refused write changes nothing";
  // The count stays with the echo in the first part of a long answer.
  const CommandResult long_area = [&] {
    model.edit_memory(1, [](StationMemory& m) { m.config_area.assign(100, 0x5A5A); });
    return execute_command(model, 1, "CG100");
  }();
  // For the 100-word area the result reports 4 in both `lead` and `unit`.
  EXPECT_EQ(long_area.lead, 4u);
  EXPECT_EQ(long_area.unit, 4u);
}

TEST_F(RunningCommands, SampleTraceIsCutWhereTheTestAsks) {
  model.edit_memory(1, [](StationMemory& m) {
    m.sample_trace.header = "TRACE-HEADER@";
    m.sample_trace.values = {0x1234, 0x5678, 0x9ABC};
    m.sample_trace.samples = 3;
    // The cuts give the sizes of the first parts: 10, 3 and 20 data characters, with the rest cut
    // to the frame limit.
    m.sample_trace.cuts = {10, 3, 20};
  });
  const CommandResult r = execute_command(model, 1, "2D");
  ASSERT_TRUE(r.ok);
  // The data is the header, then the values, then four words per sample as `sample_trace_word`
  // gives them.
  std::string expected = "TRACE-HEADER@" + words({0x1234, 0x5678, 0x9ABC});
  for (int s = 0; s < 3; ++s) {
    for (int w = 0; w < 4; ++w) expected += word_to_text(sample_trace_word(s, w));
  }
  EXPECT_EQ(r.data, expected);
  const auto parts = cut_answer(r.echo, r.data, r.part_sizes, kNormalFrameLimit);
  ASSERT_EQ(parts.size(), 4u);
  // "$2D" travels in the first part on top of its 10 data characters.
  EXPECT_EQ(parts[0], "$2DTRACE-HEAD");
  EXPECT_EQ(parts[1], "ER@");
  EXPECT_EQ(parts[2], expected.substr(13, 20));
  EXPECT_EQ(parts[3], expected.substr(33));

  // Without cuts the first part holds header characters only.
  model.edit_memory(1, [](StationMemory& m) { m.sample_trace.cuts.clear(); });
  const CommandResult plain = execute_command(model, 1, "2D");
  // Without cuts only one size is given, 12, one short of the 13-character header.
  EXPECT_EQ(plain.part_sizes, (std::vector<std::size_t>{12}));
}

TEST(CutAnswer, PartsKeepWithinTheFrame) {
  const std::string data(300, 'd');
  struct Row {
    std::vector<std::size_t> sizes;
    std::vector<std::size_t> lengths;
  };
  // A part holds at most 111 characters, "$2D" included, and data past the listed sizes is cut
  // into parts of that length. {0,5} gives a first part of "$2D" alone, then 5, then 295 as
  // 111+111+73. {500} is capped to 108 data characters in its first part, then 111 and 81.
  const std::vector<Row> rows = {
      {{0, 5}, {3, 5, 111, 111, 73}},       // an empty first part, then full ones
      {{500}, {111, 111, 81}},             // a size over the frame is cut to it
      {{10, 290}, {13, 111, 111, 68}},
  };
  for (const Row& r : rows) {
    const auto parts = cut_answer("2D", data, r.sizes, kNormalFrameLimit);
    std::vector<std::size_t> lengths;
    std::string joined;
    for (const auto& p : parts) {
      lengths.push_back(p.size());
      joined += p;
    }
    EXPECT_EQ(lengths, r.lengths);
    // Joined, the parts give back the prefix and all 300 data characters, so cutting neither drops
    // nor repeats any.
    EXPECT_EQ(joined, "$2D" + data);
  }
}

}  // namespace
}  // namespace plcsim
