// The ports' modem settings through the core: read from and written to a
// private KELM_QORCOMM.INI, in the manager's form and the library's (which
// adds the chosen destination under DIALTITLE and DIALNO).
#include <gtest/gtest.h>

#include "modem_fixture.h"
#include "port/port_settings.h"

namespace {

using namespace modem;

// Tests use the fixture's make_usable, write_settings, settings_value and settings_file helpers.
class PortSettingsTest : public modem_test::ModemFixture {};

TEST_F(PortSettingsTest, MissingSectionsReadAsTheCoresDefaults) {
  // With no settings at all, reading still yields a current port and defaults for any port asked
  // for.
  const PortBook book = read_port_settings(kManagerProgramKey, PortForm::manager);
  EXPECT_EQ(book.current_port, 1);
  EXPECT_EQ(book.usable_ports, std::vector<int>{1}) << "with no port the core offers COM1";
  // Port 7 was never written, so it gets the core's defaults.
  const ModemPortSettings& p = book.port(7);
  EXPECT_EQ(p.dial_mode, 1);
  EXPECT_EQ(p.dial_prefix, "AT");
  EXPECT_EQ(p.initial_command, "ATV1E0S0=1S2=43");
  EXPECT_EQ(p.hang_up_command, "");
  EXPECT_EQ(p.plc_timeout, 10);
  EXPECT_EQ(p.line_timeout, 60);
  EXPECT_FALSE(p.changed);
}

TEST_F(PortSettingsTest, WrittenPortsReadBack) {
  make_usable(2);
  make_usable(3);
  // The test expects this file to make port 3 current and give port 5 the hang-up command ATZ.
  write_settings("[SOFTNAME]\nQORMODEM=503\n[MODEM5]\nATEND=ATZ\n");
  PortBook book = read_port_settings(kManagerProgramKey, PortForm::manager);
  EXPECT_EQ(book.current_port, 3);
  EXPECT_EQ(book.usable_ports, (std::vector<int>{2, 3}));
  EXPECT_EQ(book.port(5).hang_up_command, "ATZ");

  ModemPortSettings& current = book.port(3);
  current.dial_mode = 2;
  current.dial_prefix = "ATX3DT";
  current.initial_command = "ATE0V1S0=0";
  current.plc_timeout = 35;
  current.line_timeout = 120;
  ModemPortSettings& other = book.port(5);
  other.dial_mode = 0;
  other.plc_timeout = 5;
  // write_port returns 0 on success; each port is written on its own.
  ASSERT_EQ(write_port(book, 3, kManagerProgramKey, PortForm::manager), 0);
  ASSERT_EQ(write_port(book, 5, kManagerProgramKey, PortForm::manager), 0);
  EXPECT_EQ(settings_value("SOFTNAME", "QORMODEM"), "503");

  const PortBook again = read_port_settings(kManagerProgramKey, PortForm::manager);
  EXPECT_EQ(again.port(3).dial_mode, 2);
  EXPECT_EQ(again.port(3).dial_prefix, "ATX3DT");
  EXPECT_EQ(again.port(3).initial_command, "ATE0V1S0=0");
  EXPECT_EQ(again.port(3).plc_timeout, 35);
  EXPECT_EQ(again.port(3).line_timeout, 120);
  EXPECT_EQ(again.port(5).dial_mode, 0);
  EXPECT_EQ(again.port(5).plc_timeout, 5);
  EXPECT_EQ(settings_value("SOFTNAME", "QORMODEM"), "503") << "another port leaves [SOFTNAME]";
}

TEST_F(PortSettingsTest, TheLibraryKeepsEachPortsDestination) {
  make_usable(4);
  // The title and number are longer than the library's fields: 45 T's and 35 digits.
  write_settings("[SOFTNAME]\nSETUP=504\n[MODEM4]\nRATE=5\nDATA=7\nPARITY=2\nSTOP=2\n"
                 "DIALTITLE=" + std::string(45, 'T') + "\nDIALNO=" + std::string(35, '1') + "\n");
  PortBook book = read_port_settings("SETUP", PortForm::library);
  EXPECT_EQ(book.current_port, 4);
  ModemPortSettings& p = book.port(4);
  // Reading keeps 41 of the 45 bytes and 31 of the 35.
  EXPECT_EQ(p.title, std::string(41, 'T')) << "read as far as the library's buffer";
  EXPECT_EQ(p.number, std::string(31, '1'));
  EXPECT_EQ(p.baud_index, 5);
  EXPECT_EQ(p.data_bits, 7);
  EXPECT_EQ(p.parity, 2);
  EXPECT_EQ(p.stop_bits, 2);

  p.title = "Plant 4";
  p.number = "0312345678";
  p.baud_index = 1;
  ASSERT_EQ(write_port(book, 4, "SETUP", PortForm::library), 0);
  // An unchanged port that is not the current one keeps its section but
  // gets its destination keys.
  book.port(6).number = "999";
  // Port 6 was never in the file, yet writing it adds DIALNO while RATE stays absent.
  ASSERT_EQ(write_port(book, 6, "SETUP", PortForm::library), 0);
  EXPECT_EQ(settings_value("MODEM6", "DIALNO"), "999");
  EXPECT_EQ(settings_value("MODEM6", "RATE"), "<none>");

  const PortBook again = read_port_settings("SETUP", PortForm::library);
  EXPECT_EQ(again.port(4).title, "Plant 4");
  EXPECT_EQ(again.port(4).number, "0312345678");
  EXPECT_EQ(again.port(4).baud_index, 1);
}

TEST_F(PortSettingsTest, AWriteThatFailsGivesTheCoresCode) {
  PortBook book = read_port_settings(kManagerProgramKey, PortForm::manager);
  // A folder with the file's name makes the write fail; any nonzero code passes.
  std::filesystem::remove(settings_file());
  std::filesystem::create_directory(settings_file());  // the file cannot be written
  EXPECT_NE(write_port(book, 1, kManagerProgramKey, PortForm::manager), 0);
}

TEST(TimeoutTables, ValuesAndPositions) {
  // 36 PLC timeout choices and 72 line timeout choices.
  EXPECT_EQ(plc_timeout_values().size(), 36u);
  EXPECT_EQ(line_timeout_values().size(), 72u);
  struct Case {
    bool plc;
    int value;
    int position;
  };
  // The cases fit a PLC table of 1 to 30 by ones then 35 to 60 by fives (30 → 29, 35 → 30, 60 →
  // 35) and a line table of 1 to 60 then 70 to 180 by tens (70 → 60, 180 → 71); a value in
  // neither, such as 31, 65 or 0, gives position 0.
  const Case cases[] = {{true, 1, 0},   {true, 30, 29},  {true, 35, 30}, {true, 60, 35},
                        {true, 65, 0},  {true, 31, 0},   {false, 60, 59}, {false, 70, 60},
                        {false, 180, 71}, {false, 65, 0}, {false, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(timeout_position(c.plc ? plc_timeout_values() : line_timeout_values(), c.value),
              c.position)
        << c.value;
  }
}

}  // namespace
