// The general-purpose memory and the comment area: present and sized by
// the extended status, what is written reads back, each "#4300" value is
// kept, and comment answers are cut as the PLC cuts them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plcsim/channel.h"
#include "plcsim/command_engine.h"
#include "plcsim/plc_model.h"

namespace plcsim {
namespace {

// Renders a result as a reply body: '$' plus echo and data when ok, otherwise '!' plus the error
// code.
std::string answer(PlcModel& model, int station, std::string_view command) {
  CommandResult r = execute_command(model, station, command);
  return r.ok ? "$" + r.echo + r.data : "!" + r.code;
}

class GeneralMemoryCommands : public ::testing::Test {
 protected:
  // Only station 1 gets the general-memory bit and a 1 KB size. Station 2 keeps the defaults, so
  // the last row expects !42.
  void SetUp() override {
    StationStatus status = model.status(1);
    status.ext_byte1 = kGeneralMemoryBit;
    status.ext_long = 1;  // 1 KB
    model.set_status(1, status);
  }
  PlcModel model;
};

TEST_F(GeneralMemoryCommands, AreaReadsBackWithinItsSize) {
  struct Row {
    int station;
    std::string command;
    std::string expected;
  };
  // Start and end are eight hex digits each, and the range is inclusive. Writing 0x3FE..0x3FF
  // stores two bytes, so reading 0x3FD..0x3FF gives 00 then A1B2. An end of 0x400 passes 1 KB
  // (!61), a start after the end gives !60, and short or non-hex data gives !41.
  const std::vector<Row> rows = {
      {1, "3B" "000003FE" "000003FF" "A1B2", "$3B"},
      {1, "3A" "000003FD" "000003FF", "$3A00A1B2"},
      {1, "3A" "000003FF" "00000400", "!61"},  // past the 1 KB
      {1, "3A" "00000002" "00000001", "!60"},
      {1, "3B" "00000000" "00000001" "A1", "!41"},  // one byte short
      {1, "3B" "00000000" "00000000" "G1", "!41"},
      {1, "3A" "0000000" "00000001", "!41"},
      {2, "3A" "00000000" "00000001", "!42"},  // no general memory
  };
  for (const Row& r : rows) EXPECT_EQ(answer(model, r.station, r.command), r.expected) << r.command;
  // Only the two written bytes are held; the reads and refused rows added none.
  EXPECT_EQ(model.memory(1).general_memory.size(), 2u);
}

TEST_F(GeneralMemoryCommands, AreaEndsAreKeptInOrder) {
  // Each 4300 value is appended in the order sent, not replaced.
  EXPECT_EQ(answer(model, 1, "4300" "00000200"), "$43");
  EXPECT_EQ(answer(model, 1, "4300" "0000045C"), "$43");
  EXPECT_EQ(model.memory(1).general_area_ends, (std::vector<std::uint32_t>{0x200, 0x45C}));
}

TEST_F(GeneralMemoryCommands, CommentAreaReadsBackWithItsLength) {
  // The read answer puts a four-character length before the data, low byte first. For C, 1800 is
  // 0x18, the 24 characters. For D, 0300 is the 3 bytes of 0102FF.
  const std::string records = std::string(12, 'A') + std::string(12, 'B');
  EXPECT_EQ(answer(model, 1, "27C" + records), "$27");
  EXPECT_EQ(answer(model, 1, "23C"), "$23" "1800" + records);
  EXPECT_EQ(answer(model, 1, "27C" "ABC"), "!41") << "not whole records";
  EXPECT_EQ(answer(model, 1, "27D" "0102FF"), "$27");
  EXPECT_EQ(answer(model, 1, "23D"), "$23" "0300" "0102FF");
  EXPECT_EQ(answer(model, 1, "27D" "010"), "!41");
  // A station without the area still answers, with a zero length.
  EXPECT_EQ(answer(model, 2, "23D"), "$23" "0000");
}

TEST_F(GeneralMemoryCommands, CommentAnswersAreCutAsThePlcCutsThem) {
  struct Row {
    std::string command;
    std::size_t chars;  // of data
    char start;
    std::vector<std::size_t> parts;  // data characters of each part
  };
  // Normal frames split C answers at 96 characters and D answers at 104. At 2400 and 2200
  // characters the answers start with '<', and their first parts hold 2028 and 2034. C parts are
  // whole 12-character records (2028 is 169 records, 372 is 31), and D parts are whole
  // two-character bytes.
  const std::vector<Row> rows = {
      {"23C", 96, '%', {96}},
      {"23C", 108, '%', {96, 12}},
      {"23C", 12 * 200, '<', {2028, 372}},
      {"23D", 104, '%', {104}},
      {"23D", 106, '%', {104, 2}},
      {"23D", 2 * 1100, '<', {2034, 166}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command + " " + std::to_string(r.chars));
    model.edit_memory(1, [&](StationMemory& m) {
      // The directory gets half as many bytes as there are characters, so both areas give the same
      // data length in hex.
      m.comment_records = std::string(r.chars, 'x');
      m.comment_directory.assign(r.chars / 2, 0x5A);
    });
    const CommandResult result = execute_command(model, 1, r.command);
    // '<' answers use part_most_long with a 2048 frame limit, and the others use part_most with
    // 118.
    const std::size_t most = r.start == '<' ? result.part_most_long : result.part_most;
    const auto parts = split_answer(result.echo + result.data.substr(0, result.lead),
                                    result.data.substr(result.lead), result.unit,
                                    r.start == '<' ? 2048 : 118, most);
    ASSERT_EQ(parts.size(), r.parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // Only the first part carries "$23" and the four-character length, so that head is
      // subtracted before comparing data counts.
      const std::size_t head = i == 0 ? 3 + 4 : 0;  // "$23" and the length
      EXPECT_EQ(parts[i].size() - head, r.parts[i]) << "part " << i;
    }
  }
}

}  // namespace
}  // namespace plcsim
