// The station memories of the transfer, shared-memory and configuration
// commands: what is written reads back, in every address form, and bad
// fields get the PLC's codes.
#include <gtest/gtest.h>

#include <string>

#include "plcsim/channel.h"
#include "plcsim/command_engine.h"
#include "plcsim/plc_model.h"
#include "plcsim/protocol_codes.h"

namespace plcsim {
namespace {

// Renders a result as '$' with echo and data, or '!' with the error code.
std::string answer(PlcModel& model, int station, std::string_view command) {
  CommandResult r = execute_command(model, station, command);
  return r.ok ? "$" + r.echo + r.data : "!" + r.code;
}

struct Row {
  std::string_view command;
  std::string_view expected;
};

class MemoryCommands : public ::testing::Test {
 protected:
  // Runs the rows in order against one model, so later rows read what earlier rows wrote.
  void run(const std::vector<Row>& rows, int station = 1) {
    for (const Row& r : rows) EXPECT_EQ(answer(model, station, r.command), r.expected) << r.command;
  }
  PlcModel model;
};

TEST_F(MemoryCommands, ByteBlocksProgramAndSystemRegistersReadBack) {
  model.edit_memory(1, [](StationMemory& m) {
    m.program[10] = 0x1234;
    m.program[12] = 0xABCD;
  });
  // 11 writes A1B2C3 to 0x10..0x12, and 10 reading to 0x13 gives 00 for the unwritten byte. The 13
  // form with four-digit addresses spans 0x0FFF..0x1000. RP answers program words low byte first:
  // 0x1234 gives 3412, and unset word 11 gives 0000. WR stores 0200 into register 999 as 0x0002.
  run({
      {"1100010" "00012" "A1B2C3", "$11"},
      {"1000010" "00013", "$10A1B2C300"},
      {"120011" "0012", "$12B2C3"},  // the four-digit form reaches the same memory
      {"130FFF" "1000" "EEFF", "$13"},
      {"10" "00FFF" "01001", "$10EEFF00"},
      {"11" "FFFFF" "FFFFF" "7E", "$11"},
      {"RP0001000012", "$RP34120000CDAB"},
      {"EX00RP05" "00012" "00012", "$EX00RP05CDAB"},
      {"WR0" "998" "999" "01000200", "$WR"},
      {"RR0" "997" "999", "$RR000001000200"},
  });
  // The highest five-digit address, 0xFFFFF, holds the byte written there.
  EXPECT_EQ(model.memory(1).bytes.at(0xFFFFF), 0x7E);
  EXPECT_EQ(model.memory(1).system_registers[999], 0x0002);
  EXPECT_TRUE(model.memory(2).bytes.empty()) << "stations keep their own memory";
}

TEST_F(MemoryCommands, ProgramUploadsAndDownloads) {
  StationStatus status = model.status(1);
  status.extended_commands = true;
  model.set_status(1, status);
  // download_answer is what a download returns after its echo, as the second row shows.
  model.edit_memory(1, [](StationMemory& m) { m.download_answer = "123" "00456"; });
  // 02R stores two words. 01 then answers their count as 0200 (2, low byte first), followed by the
  // words.
  run({
      {"010", "$010000"},                                 // no program yet
      {"02R" "3412" "CDAB", "$02123" "00456"},            // the test's answer after the echo
      {"010", "$01" "0200" "3412" "CDAB"},                // size, then the words
      {"EX000205" "3" "0100", "$EX000205123" "00456"},
      {"EX0001050", "$EX000105" "0100" "0000" "0000" "0100"},
      {"EX0001000", "!41"},                               // blocks are numbered from 1
      {"02R" "341", "!41"},                               // not whole words
      {"010" "12", "!41"},                                // an upload carries no data
      {"01", "!41"},                                      // no block character
  });
  EXPECT_EQ(model.memory(1).last_block_character, '0');
  // The words of 02R are stored from program word 0, so CDAB, sent second, is word 1 (0xABCD).
  EXPECT_EQ(model.memory(1).program.at(1), 0xABCD);
}

TEST_F(MemoryCommands, SharedMemoryKeepsEachTypeUnitAndBank) {
  // Each row gives a type character, a two-digit unit, a two-digit bank, and four-digit start and
  // end. Type 0 holds words up to 0x3FF, and type 1 holds bytes up to 0x7FF. Reading under another
  // unit, bank or type answers zeros, and type 2 is refused with !60.
  run({
      {"380" "02" "01" "03FE" "03FF" "34127856", "$38"},
      {"370" "02" "01" "03FD" "03FF", "$37000034127856"},
      {"370" "02" "00" "03FE" "03FF", "$3700000000"},  // another bank
      {"370" "03" "01" "03FE" "03FF", "$3700000000"},  // another unit
      {"37F" "02" "01" "03FE" "03FF", "$3700000000"},  // another type
      {"381" "00" "00" "07FE" "07FF" "A5" "5A", "$38"},
      {"37E" "00" "00" "07FE" "07FF", "$370000"},
      {"371" "00" "00" "07FE" "07FF", "$37A55A"},
      {"370" "00" "00" "03FF" "0400", "!61"},  // past the bank
      {"372" "00" "00" "0000" "0000", "!60"},                        // no such type
      {"370" "00" "00" "0002" "0001", "!60"},
      {"380" "00" "00" "0000" "0001" "1234", "!41"},                 // one word short
  });
}

TEST_F(MemoryCommands, ConfigurationAreasAnswerAndKeepWhatIsWritten) {
  model.edit_memory(1, [](StationMemory& m) {
    m.config_table = {0x0102, 0xABCDEF, 0x000010, {{1, 2, 3, 4, 5}}};
    m.config_records[0x0007] = {7, 0x0100, 0x10, 0x20, 0x30};
    m.config_fields = "41" "1F" "00" "1234" "0A" "0B";
  });
  // CG020 answers 0x0102 as 0201 (low byte first), while 0xABCDEF and 0x000010 keep their order.
  // Of the five list values, the first two answer as four-digit words and the rest as six digits.
  // CG021 finds record 7 but not record 8 (!61).
  run({
      {"CG020", "$CG020" "0100" "0201" "ABCDEF" "000010" "0100" "0200" "000003" "000004" "000005"},
      {"CG021" "0700", "$CG021" "0700" "0001" "000010" "000020" "000030"},
      {"CG021" "0800", "!61"},
      {"CG022", "$CG022" "411F0012340A0B"},
      {"CG09" "0100" "000100" "000003" "111122223333", "$CG09"},
      {"CG0D" "0100" "0000FF" "000004", "$CG0D" "000004" "0000" "111122223333"},
      {"CG0D" "0200" "000100" "000001", "$CG0D" "000001" "0000"},  // another area
      {"CG00" "05" "000102", "$CG00"},
      {"CG01" "1" "0100" "000203" "0400", "$CG01"},
      {"CG0100000", "$CG01"},
      {"CG03" "01000200", "$CG03"},
      {"CG06" "0300", "$CG06"},
      {"CG06" "03", "!41"},
      {"CG0E", "!42"},
  });
  const StationMemory memory = model.memory(1);
  // CG00 keeps the data after its echo as one string.
  EXPECT_EQ(memory.config_settings.at("CG00"), "05000102");
  EXPECT_EQ(memory.config_settings.at("CG01"), "00000") << "the release came last";
  EXPECT_EQ(memory.config_settings.at("CG06"), "0300");
}

TEST_F(MemoryCommands, DeviceRegistrationsInOneFrameAndInThree) {
  run({
      // Two contacts and a data register, then one file register; "L" is a
      // contact (five characters) or a data register (six).
      {"28" "1" "0002" "003" "03" "R0010" "L0001" "D00100" "1" "F00007", "$28"},
  });
  ASSERT_TRUE(model.memory(1).registration);
  EXPECT_EQ(model.memory(1).registration->first_list, "03R0010L0001D00100");
  EXPECT_EQ(model.memory(1).registration->second_list, "1F00007");
  // EX0028 sends the registration as a head (00), a first list (01) and a second list (02). A list
  // sent before any head is refused with !43.
  run({
      {"EX002801" "01" "D00001", "!43"},  // the head comes first
      {"EX002800" "1" "0002" "003", "$EX002800"},
      {"EX002801" "02" "L00001" "X0001", "$EX002801"},
      {"EX002802" "2" "F0300007" "D0000001", "$EX002802"},
      {"EX002800" "1" "0002" "003", "$EX002800"},
      {"EX002801" "17", "!60"},
      {"28" "1" "0002" "003" "01" "R0010" "4", "!60"},  // four in the second list
      {"28" "1" "0002" "003" "01" "R0010" "1" "Q00001", "!41"},
  });
  // The head sent a second time did not clear the lists already sent, and the refused rows changed
  // nothing, as the three checks below show.
  const auto registration = model.memory(1).registration;
  ASSERT_TRUE(registration);
  EXPECT_TRUE(registration->three_frames);
  EXPECT_EQ(registration->head, "10002003");
  EXPECT_EQ(registration->first_list, "02L00001X0001");
  EXPECT_EQ(registration->second_list, "2F0300007D0000001");
}

TEST_F(MemoryCommands, DataOf3DCarriesItsNumberInTheFirstPart) {
  model.edit_memory(1, [](StationMemory& m) {
    m.data_3d00 = {0x0102, 0x0304, 0x0506};
    m.data_3d02[2] = {321, std::vector<std::uint16_t>(40, 0xBEEF)};
  });
  // 3D00 answers words low byte first (0x0102 gives 0201), and 3D01 with nothing set answers
  // 00000.
  run({{"3D00", "$3D00" "020104030605"}, {"3D01", "$3D01" "00000"}});
  const CommandResult r = execute_command(model, 1, "3D02");
  ASSERT_TRUE(r.ok);
  // The lead, 00321 here, appears only in the first part. The 40 words exceed one normal frame,
  // and both parts hold whole four-character words.
  const auto parts = split_answer(r.echo + r.data.substr(0, r.lead), r.data.substr(r.lead), r.unit,
                                  kNormalFrameLimit);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].substr(0, 10), "$3D0200321");
  EXPECT_EQ((parts[0].size() - 10) % 4, 0u);
  EXPECT_EQ(parts[1].size() % 4, 0u);
}

}  // namespace
}  // namespace plcsim
