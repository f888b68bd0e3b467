// The memory card's data commands through a channel: a file write in
// continued frames that holds the card's scratch files until its last
// frame, reads answered in parts cut between bytes, the byte image, the
// extended memory, and the answers to what the card cannot serve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc_side.h"
#include "plcsim/channel.h"
#include "plcsim/command_engine.h"

namespace plcsim {
namespace {

using plcsim_test::pc_frame;

std::string name_field(const char* name) {
  std::string text;
  char pair[3];
  const std::string padded = card_file_name(name);
  for (const char c : padded) {
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
    text += pair;
  }
  return text;
}

class CardTransferTest : public ::testing::Test {
 protected:
  std::string ask(std::string_view text) { return channel.handle(pc_frame(text)).wire; }
  // Everything after the start, station and "$": the answer's parts joined
  // without their check codes.
  std::string read_all(std::string_view command) {
    std::string reply = ask(std::string("%01#") + std::string(command));
    std::string joined;
    for (;;) {
      const bool more = reply.size() >= 2 && reply[reply.size() - 2] == '&';
      joined += reply.substr(3, reply.size() - 3 - (more ? 4 : 3));
      if (!more) return joined;
      reply = ask("%01&");
    }
  }
  MemoryCard card() const { return model.memory_card(1); }

  PlcModel model;
  FaultScript faults;
  FrameLog log;
  Channel channel{model, faults, log, 1};
};

TEST_F(CardTransferTest, ContinuedFileWriteHoldsTheScratchFilesUntilItsLastFrame) {
  const std::string head = "%01#IC02" + name_field("A.BIN") + "00000A";
  ask(head + "11112222&");
  EXPECT_EQ(card().files.count(card_scratch_name(0)), 1u);
  EXPECT_EQ(card().files.count(card_scratch_name(1)), 1u);
  EXPECT_TRUE(card().files.at(card_file_name("A.BIN")).data.empty()) << "there, not yet written";
  ask("%0133334444&");
  const std::string last = ask("%015555");
  EXPECT_EQ(last.substr(0, 10), "%01$IC0200");
  EXPECT_EQ(card().files.at(card_file_name("A.BIN")).data,
            (std::vector<std::uint8_t>{0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55}));
  EXPECT_EQ(card().files.count(card_scratch_name(0)), 0u);

  // Read back whole to the end; a file that is not there.
  EXPECT_EQ(read_all("IC01000000FFFFFF" + name_field("A.BIN")), "$IC0100" "1111222233334444" "5555");
  EXPECT_EQ(read_all("IC01000002000004" + name_field("B.BIN")), "$IC0113");

  // Abandoned after its first frame: the file is empty, the scratch files
  // stay.
  ask(head + "11112222&");
  ask("%01#RT");
  EXPECT_EQ(card().files.count(card_scratch_name(1)), 1u);
  EXPECT_TRUE(card().files.at(card_file_name("A.BIN")).data.empty());
}

TEST_F(CardTransferTest, ReadsComeInPartsCutBetweenBytes) {
  MemoryCard c = card();
  CardFile& file = c.files[card_file_name("BIG.BIN")];
  for (int i = 0; i < 301; ++i) file.data.push_back(static_cast<std::uint8_t>(i));
  model.set_memory_card(1, c);
  std::string expected = "$IC0100";
  char digits[8];
  for (int i = 0; i < 301; i += 2) {
    std::snprintf(digits, sizeof digits, "%02X%02X", i + 1 < 301 ? (i + 1) & 0xFF : 0, i & 0xFF);
    expected += digits;
  }
  std::string reply = ask("%01#IC01000000FFFFFF" + name_field("BIG.BIN"));
  std::size_t parts = 1;
  std::string joined;
  for (;;) {
    const bool more = reply[reply.size() - 2] == '&';
    const std::string data = reply.substr(3, reply.size() - 3 - (more ? 4 : 3));
    const std::size_t head = parts == 1 ? std::string("$IC0100").size() : 0;
    EXPECT_EQ((data.size() - head) % 2, 0u) << "part " << parts << " cut inside a byte";
    joined += data;
    if (!more) break;
    reply = ask("%01&");
    ++parts;
  }
  EXPECT_EQ(joined, expected);
  EXPECT_GT(parts, 5u);
}

TEST_F(CardTransferTest, ImageExtendedMemoryAndRefusals) {
  struct Row {
    std::string command;
    std::string answer;  // the start of the joined answer
  };
  const std::vector<Row> rows = {
      {"IC0D0000100000131234ABCD", "$IC0D00"},
      {"IC0F000010000013", "$IC0F00" "1234ABCD"},
      {"IC0F000012000012", "$IC0F00" "00CD"},        // an odd range: high byte 0
      {"IC0F03FFFF040000", "!61"},                    // beyond the image
      {"IC0F000013000010", "!60"},
      {"IC0D0000100000111234ABCD", "!41"},            // more words than the range
      {"IC090000200000020102FFFE", "$IC0900"},
      {"IC0A00001F000004", "$IC0A00" "0000" "0102" "FFFE" "0000"},
      {"IC10" + name_field("NONE") + "0000000000021234", "$IC1013"},
      {"IC0F0000100000", "!41"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    EXPECT_EQ(read_all(r.command), r.answer);
  }
  EXPECT_EQ(card().image[0x10], 0x34);
  EXPECT_EQ(card().image[0x13], 0xAB);

  // A status a test arms comes back instead of the data.
  MemoryCard c = card();
  c.statuses["IC0F"] = kCardAccessDenied;
  model.set_memory_card(1, c);
  EXPECT_EQ(read_all("IC0F000010000013"), "$IC0F06");
}

}  // namespace
}  // namespace plcsim
