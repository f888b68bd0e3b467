/*
 * Runs bare command bodies through execute_command against a PlcModel, with no framing, and
 * compares the answer in the form the PC reads after the station. The tests cover word and contact
 * reads and writes with banks, error codes for malformed or out-of-range commands, and the field
 * layout of the status replies. They also cover scripted and per-subcommand answers, routes,
 * fills, network tables, link units and mode changes. Rows run in order against one model, so
 * later rows see earlier writes.
 */
#include <gtest/gtest.h>

#include <string>

#include "plcsim/command_engine.h"
#include "plcsim/plc_model.h"
#include "plcsim/protocol_codes.h"

namespace plcsim {
namespace {

// The answer content as the PC sees it after the station: "$" + echo + data,
// or "!" + code.
std::string answer(PlcModel& model, int station, std::string_view command) {
  CommandResult r = execute_command(model, station, command);
  // A successful result joins echo and data after "$"; a refused one gives "!" and its code.
  return r.ok ? "$" + r.echo + r.data : "!" + r.code;
}

class CommandEngine : public ::testing::Test {
 protected:
  PlcModel model;
};

TEST_F(CommandEngine, WordCommandsReadBackWhatWasWritten) {
  model.set_word(1, Area::DT, 1, 0x1234);
  model.set_word(1, Area::DT, 2, 0xABCD);
  // FL7 in bank 3 holds 0x0102. EX00RD reads it there as "0201", while the same address in bank 0
  // reads "0000".
  model.set_word(1, Area::FL, 7, 0x0102, 3);
  model.set_word(1, Area::IX, 0, 0x1111);
  model.set_word(1, Area::IX, 1, 0x2222);
  model.set_word(1, Area::IX, 10, 0xA0A0, 2);
  struct Row {
    std::string_view command;
    std::string_view expected;
  };
  // Words read low byte first, so DT1 = 0x1234 shows as "3412". IY reads IX word 1 and ID reads
  // both. WS and WK keep separate tables, as the repeated RS shows.
  const Row rows[] = {
      {"RDD0000100002", "$RD3412CDAB"},
      {"RDD0000200003", "$RDCDAB0000"},
      {"RDL0000000000", "$RD0000"},
      {"EX00RD00F03000070300007", "$EX00RD000201"},
      {"EX00RD00F00000070000007", "$EX00RD000000"},
      {"RDIX000000000", "$RD1111"},
      {"RDIY000000000", "$RD2222"},
      {"RDID000000000", "$RD11112222"},
      {"RDI0000000001", "$RD11112222"},  // bank 0 is the unbanked IX, IY
      {"RDI0020A0020A", "$RDA0A0"},
      {"WDD0000300004" "78563412", "$WD"},
      {"RDD0000300004", "$RD78563412"},
      {"WSS", "!41"},
      {"WS00050005" "0100", "$WS"},
      {"RS00050005", "$RS0100"},
      {"WK00050006" "02000300", "$WK"},
      {"RK00050006", "$RK02000300"},
      {"RS00050005", "$RS0100"},  // set values and elapsed values are apart
      {"EX00WD00D05000100500011" "AAAABBBB", "$EX00WD00"},
      {"EX00RD00D05000100500011", "$EX00RD00AAAABBBB"},
      {"RDD0001000010", "$RD0000"},  // bank 5 did not touch the unbanked words
      {"WDIY000000000" "3300", "$WD"},
      {"RDIY000000000", "$RD3300"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(answer(model, 1, r.command), r.expected) << r.command;
  }
  // "78563412" wrote DT3 = 0x5678 and DT4 = 0x1234.
  EXPECT_EQ(model.word(1, Area::DT, 3), 0x5678);
  // EX00WD00D05000100500011 wrote bank 5 addresses 10 and 11, while the unbanked DT10 stayed 0.
  EXPECT_EQ(model.word(1, Area::DT, 10, 5), 0xAAAA);
  EXPECT_EQ(model.word(2, Area::DT, 1), 0) << "stations keep their own data";
}

TEST_F(CommandEngine, ContactCommandsShareTheContactWords) {
  model.set_contact(1, Area::R, 0x23, true);  // R23: word 2, bit 3
  model.set_contact(1, Area::T, 5, true);
  model.set_contact(1, Area::T, 10, true);    // T0010 is decimal 10: word 0, bit 10
  struct Row {
    std::string_view command;
    std::string_view expected;
  };
  // T and C addresses are decimal; R, L, X and Y are hex with the last digit as the bit. T5 and
  // T10 give word 0x0420 ("2004") and C0012 gives 0x1000 ("0010"). RCP3 reads R23, R22, T5 as
  // "101".
  const Row rows[] = {
      {"RCCR00020002", "$RC0800"},
      {"RCCT00000000", "$RC2004"},
      {"RCP3R0023R0022T0005", "$RC101"},
      {"RCP1T0010", "$RC1"},
      {"WCP2Y00011X000F1", "$WC"},
      {"RCCY00000000", "$RC0200"},
      {"RCCX00000000", "$RC0080"},
      {"WCSR00230", "$WC"},
      {"RCP1R0023", "$RC0"},
      {"WCC" "L00010002" "0100" "0080", "$WC"},
      {"RCP2L0010L002F", "$RC11"},
      {"WCSC00121", "$WC"},
      {"RCCC00000000", "$RC0010"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(answer(model, 1, r.command), r.expected) << r.command;
  }
  EXPECT_TRUE(model.contact(1, Area::Y, 1));
  EXPECT_TRUE(model.contact(1, Area::L, 16 + 0));
  EXPECT_TRUE(model.contact(1, Area::L, 32 + 15));
}

TEST_F(CommandEngine, BadCommandsGetTheirErrorCodes) {
  model.set_highest_address(Area::DT, 99);
  StationStatus old_plc;
  old_plc.extended_commands = false;
  model.set_status(2, old_plc);
  struct Row {
    int station;
    std::string_view command;
    std::string_view code;
  };
  // With DT capped at 99, reading DT99 to DT100 gives the address code, while a start after its
  // end gives the parameter code. Wrong lengths, non-hex digits, unknown areas, too few listed
  // contacts and contact values other than 0 or 1 give the format code. Contact counts of 0 and 9
  // give the parameter code.
  const Row rows[] = {
      {1, "", error_code::kUnsupported},
      {1, "ZZ", error_code::kUnsupported},
      {1, "RTX", error_code::kUnsupported},
      {1, "EX00XX00", error_code::kUnsupported},
      {1, "EX00RT10", error_code::kUnsupported},  // no reply configured for it
      {2, "EX00RT00", error_code::kUnsupported},  // a PLC without extended commands
      {1, "RDD00001", error_code::kFormat},
      {1, "RDD0000A00001", error_code::kFormat},
      {1, "RDQ0000000001", error_code::kFormat},
      {1, "RDD00000000011", error_code::kFormat},
      {1, "RDIZ000000000", error_code::kFormat},
      {1, "RDD0000200001", error_code::kParameter},
      {1, "RDD0009900100", error_code::kAddress},
      {1, "EX00RD00D01000000200000", error_code::kParameter},  // banks differ
      {1, "EX00RD00D00000010000000", error_code::kParameter},
      {1, "WDD0000000001" "123", error_code::kFormat},
      {1, "WDD0000000000" "12345678", error_code::kFormat},
      {1, "WDD0000000001" "12G4", error_code::kFormat},
      {1, "WDD0009900100" "00000000", error_code::kAddress},
      {1, "RCP0", error_code::kParameter},
      {1, "RCP9R0000R0001R0002R0003R0004R0005R0006R0007R0008", error_code::kParameter},
      {1, "RCP2R0000", error_code::kFormat},
      {1, "RCP1Q0000", error_code::kFormat},
      {1, "RCP1R00G0", error_code::kFormat},
      {1, "RCPX", error_code::kFormat},
      {1, "WCP1R00002", error_code::kFormat},
      {1, "WCSR0000", error_code::kFormat},
      {1, "RCCQ00000001", error_code::kFormat},
      {1, "RMX", error_code::kFormat},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(answer(model, r.station, r.command), "!" + std::string(r.code)) << r.command;
  }
}

TEST_F(CommandEngine, RefusedContactWriteLeavesEveryContact) {
  // With R capped at word 1, R0020 (word 2) is refused, and R0001, listed first, stays clear.
  // Every contact is therefore checked before any is written.
  model.set_highest_address(Area::R, 1);
  EXPECT_EQ(answer(model, 1, "WCP2R00011R00201"), "!61");
  EXPECT_FALSE(model.contact(1, Area::R, 1)) << "the first contact must not be written";
}

// The PC's decoding of the two status replies, by character position with
// "$" at 0: a low-first word is four characters, low byte first.
unsigned hex_at(const std::string& s, std::size_t pos, std::size_t n) {
  return static_cast<unsigned>(std::stoul(s.substr(pos, n), nullptr, 16));
}
// For "3412" this gives 0x34 | 0x12 << 8 = 0x1234.
unsigned low_first_word_at(const std::string& s, std::size_t pos) {
  return hex_at(s, pos, 2) | hex_at(s, pos + 2, 2) << 8;
}
unsigned decimal_at(const std::string& s, std::size_t pos, std::size_t n) {
  return static_cast<unsigned>(std::stoul(s.substr(pos, n)));
}

TEST_F(CommandEngine, StatusReadsLayTheFieldsWhereThePcReadsThem) {
  StationStatus s;
  s.model_code = 0x50;
  s.version = 0x0150;
  s.capacity = 16;
  s.status1 = 0x81;
  s.status2 = 0x02;
  s.status3 = 0xC3;
  s.status_word = 0x1234;
  s.ext_byte1 = 0x5A;
  s.ext_digit = 7;
  s.ext_value1 = 1234;
  s.ext_value2 = 42;
  s.ext_value3 = 9999;
  s.ext_kind = 10;
  s.ext_byte2 = 0xE1;
  s.ext_long = 0x01020304;
  s.ext_word = 0xBEEF;
  model.set_status(3, s);

  // In RT, the version 0x150 is laid out as "15", a sixteenth of its value. The capacity 16 is
  // sent in decimal, and the PC turns it into 16 × 1024 − 514.
  std::string rt = answer(model, 3, "RT");
  ASSERT_EQ(rt.substr(0, 3), "$RT");
  EXPECT_EQ(hex_at(rt, 3, 2), 0x50u);
  EXPECT_EQ(hex_at(rt, 5, 2) * 16, 0x150u);
  EXPECT_EQ(decimal_at(rt, 7, 2) * 1024 - 514, 16u * 1024 - 514);
  EXPECT_EQ(hex_at(rt, 9, 2), 0x81u);
  EXPECT_EQ(hex_at(rt, 11, 2), 0x02u);
  EXPECT_EQ(hex_at(rt, 13, 2), 0xC3u);
  EXPECT_EQ(low_first_word_at(rt, 15), 0x1234u);

  std::string ex = answer(model, 3, "EX00RT00");
  ASSERT_EQ(ex.substr(0, 9), "$EX00RT00");
  // In EX00RT00 the length byte counts the characters after it. The version appears here as a full
  // low-first word at position 27.
  EXPECT_GT(hex_at(ex, 9, 2), 36u);
  EXPECT_EQ(ex.size(), 11 + hex_at(ex, 9, 2)) << "the length byte counts what follows it";
  EXPECT_EQ(hex_at(ex, 11, 2), 0x50u);
  EXPECT_EQ(decimal_at(ex, 15, 2), 16u);
  EXPECT_EQ(hex_at(ex, 17, 2), 0x81u);
  EXPECT_EQ(hex_at(ex, 19, 2), 0x02u);
  EXPECT_EQ(hex_at(ex, 21, 2), 0xC3u);
  EXPECT_EQ(low_first_word_at(ex, 23), 0x1234u);
  EXPECT_EQ(low_first_word_at(ex, 27), 0x150u);
  EXPECT_EQ(hex_at(ex, 31, 2), 0x5Au);
  EXPECT_EQ(ex[33] - '0', 7);
  EXPECT_EQ(decimal_at(ex, 34, 4), 1234u);
  EXPECT_EQ(decimal_at(ex, 38, 4), 42u);
  EXPECT_EQ(decimal_at(ex, 42, 4), 9999u);
  EXPECT_EQ(hex_at(ex, 46, 1), 10u);
  EXPECT_EQ(hex_at(ex, 47, 2), 0xE1u);
  EXPECT_EQ(hex_at(ex, 49, 8), 0x01020304u);
  EXPECT_EQ(hex_at(ex, 57, 4), 0xBEEFu);

  // extended_level 0 and 1 shorten the reply to 16 and 36 characters after the length byte.
  for (int level : {0, 1}) {
    s.extended_level = level;
    model.set_status(3, s);
    std::string short_ex = answer(model, 3, "EX00RT00");
    unsigned length = hex_at(short_ex, 9, 2);
    EXPECT_EQ(length, level == 0 ? 16u : 36u);
    EXPECT_EQ(short_ex.size(), 11 + length);
  }
}

TEST_F(CommandEngine, OtherStatusSubCommandsAnswerWhatTheTestGave) {
  StationStatus s;
  // other_status maps a subcommand number to its reply text; an unset one such as 22 answers
  // "!42".
  s.other_status[10] = "UNIT-A";
  s.other_status[1] = "2A1B2";
  model.set_status(1, s);
  EXPECT_EQ(answer(model, 1, "EX00RT10"), "$EX00RT10UNIT-A");
  EXPECT_EQ(answer(model, 1, "EX00RT01"), "$EX00RT012A1B2");
  EXPECT_EQ(answer(model, 1, "EX00RT22"), "!42");
}

TEST_F(CommandEngine, ScriptedAnswersGoBeforeTheModelByLongestPrefix) {
  // Station -1 matches any station. Among matching prefixes the longest wins, and a scripted
  // answer overrides the model's own, even for RT.
  model.set_answer(-1, "16", "0105");
  model.set_answer(2, "1600", "77");
  model.set_answer(2, "RT", "X");
  struct Row {
    int station;
    std::string_view command;
    std::string_view expected;
  };
  const Row rows[] = {
      {1, "1600001", "$160105"},
      {2, "1600001", "$1677"},     // the longer prefix of station 2
      {2, "1612345", "$160105"},
      {2, "RT", "$RTX"},           // a scripted answer replaces the model's
      {3, "EX001601", "!42"},      // nothing scripted: unknown
  };
  for (const auto& r : rows) {
    EXPECT_EQ(answer(model, r.station, r.command), r.expected) << r.command;
  }
}

TEST_F(CommandEngine, RoutesFillsAndUnitsAnswerAndKeepTheirState) {
  NetworkTable table;
  table.header = 0x12;
  // EX003400 and EX003405 give the count 03, header 12, then five-character entries such as
  // "08501" for {0, 0x01, 0x85}. Plain "34" gives three-character entries such as "001", with the
  // third field left out.
  table.units = {{0, 0x01, 0x85}, {8, 0x02, 0x00}, {2, 0x1F, 0x07}};
  model.set_network_table(1, table);
  LinkUnit unit;
  unit.state = 0x40;
  unit.address = {1, 2, 3, 4, 5, 6, 0xFE};
  for (std::size_t i = 0; i < unit.memory.size(); ++i) unit.memory[i] = static_cast<std::uint8_t>(i);
  unit.link_info = {0x0A, 0x0B, 0x0C};
  model.set_link_unit(1, unit);
  struct Row {
    std::string_view command;
    std::string_view expected;
    std::string_view route;  // the line's route afterwards
  };
  // The route column shows LC and 0C setting or clearing the line's route, while refused forms
  // leave it as it was.
  const Row rows[] = {
      {"LC01000000010102", "$LC", "LC01000000010102"},
      {"LC0100000002170201", "!41", "LC01000000010102"},  // two stations a list: too few
      {"LC01000000011700", "$LC", "LC01000000011700"},    // 170 takes three digits
      {"LC0000000000", "$LC", ""},
      {"0C03", "$0C", "0C03"},
      {"0C11", "!60", "0C03"},
      {"0C10", "$0C", ""},
      {"SDD0000000099" "00FF", "$SD", ""},
      {"SCR00020003" "A55A", "$SC", ""},
      {"SDI0000000001" "0000", "!41", ""},
      {"SDD0000900008" "0000", "!60", ""},
      {"34", "$34031200180221F", ""},
      {"EX003400", "$EX003400031208501800022071F", ""},
      {"EX003405", "$EX003405031208501800022071F", ""},
      {"LA", "$LA40010203040506FE", ""},
      {"L812", "$L8", ""},
      {"L8123", "!41", ""},
      {"MH000200", "$MH400203040506070809", ""},
      {"MH06F0", "$MHF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF", ""},
      {"MH06F1", "!61", ""},
      {"MH080205", "$MH02030405", ""},
      {"MH080502", "!60", ""},
      {"MH010A0B", "$MH", ""},
      {"MH0403", "$MH", ""},
      {"MH03", "!42", ""},
      {"4300DEADBEEF", "$43", ""},
      {"390303", "$39030A0B0C", ""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(answer(model, 1, r.command), r.expected) << r.command;
    EXPECT_EQ(model.route(), r.route) << r.command;
  }
  EXPECT_EQ(model.word(1, Area::DT, 0), 0x00FF);
  EXPECT_EQ(model.word(1, Area::DT, 99), 0x00FF);
  EXPECT_EQ(model.word(1, Area::DT, 100), 0);
  EXPECT_EQ(model.word(1, Area::R, 3), 0xA55A) << "contact words";
  EXPECT_TRUE(model.contact(1, Area::R, 0x21));
  // L8, MH01, MH04 and 4300 store their argument text in the unit's settings under those keys.
  const auto settings = model.link_unit(1).settings;
  EXPECT_EQ(settings.at("L8"), "12");
  EXPECT_EQ(settings.at("MH01"), "0A0B");
  EXPECT_EQ(settings.at("MH04"), "03");
  EXPECT_EQ(settings.at("4300"), "DEADBEEF");

  StationStatus old_plc;
  old_plc.extended_commands = false;
  model.set_status(2, old_plc);
  EXPECT_EQ(answer(model, 2, "EX003400"), "!42");
}

TEST_F(CommandEngine, ModeChangeShowsInTheRunBit) {
  // Station 4 gets no status of its own. RMR sets kRunModeBit, which RT shows as "01" at position
  // 9, and RMP clears it.
  EXPECT_EQ(answer(model, 4, "RMR"), "$RM");
  EXPECT_TRUE(model.status(4).status1 & kRunModeBit);
  EXPECT_EQ(answer(model, 4, "RT").substr(9, 2), "01");
  EXPECT_EQ(answer(model, 4, "RMP"), "$RM");
  EXPECT_FALSE(model.status(4).status1 & kRunModeBit);
}

TEST(WordText, IsLowByteFirst) {
  EXPECT_EQ(word_to_text(0x1234), "3412");
  EXPECT_EQ(word_to_text(0x00FF), "FF00");
  // echo_of keeps the whole eight-character head of an EX command, but only the two letters of an
  // ordinary one.
  EXPECT_EQ(echo_of("EX00RT00"), "EX00RT00");
  EXPECT_EQ(echo_of("RCP1R0000"), "RC");
}

}  // namespace
}  // namespace plcsim
