/*
 * Checks how parse_command_line turns argument lists into a parsed result. It covers the front
 * ends (pty, TCP server, TCP client, image device) and the modem with its dial answers. It also
 * covers line timing, USB, scripted replies and the counted word. Station settings stay in that
 * result until apply_model_options copies them into a PlcModel. Each test parses first, asserts
 * ok() with the error message streamed, and then reads fields. Every bad list must fail with a
 * non-empty message, and usage() must name each option tested.
 */
#include <gtest/gtest.h>

#include "plcsim/command_line.h"

namespace plcsim {
namespace {

TEST(CommandLine, ReadsFrontEndsAndOptions) {
  // One list combines every front end with the model options. --fault may repeat. Each --status or
  // --answer value is a single argument, blanks included, so the parser receives it as one vector
  // element.
  auto cl = parse_command_line({"--pty", "--baud", "19200", "--tcp", "127.0.0.1:0", "--connect",
                                "10.0.0.5:9094", "--from", "127.0.0.5", "--fault", "no-answer", "--fault", "delay=5",
                                "--faults", "f.txt", "--log", "l.txt", "--ready-file", "r.txt",
                                "--line-station", "7", "--absent", "3,4",
                                "--status", "station=2 model=0x50 version=0x160 extended=0",
                                "--status", "ext-kind=10,level=1",
                                "--answer", "16=0105",
                                "--answer", "station=4 EX0016=9=A B"});
  // ASSERT ends the test here because every later line dereferences cl; the streamed message shows
  // why parsing failed.
  ASSERT_TRUE(cl.ok()) << cl.error().message;
  EXPECT_TRUE(cl->simulator.pty);
  EXPECT_EQ(cl->simulator.baud, 19200u);
  ASSERT_TRUE(cl->simulator.tcp_server);
  EXPECT_EQ(cl->simulator.tcp_server->host, "127.0.0.1");
  // Port 0 is accepted for the server address, while --connect with port 0 is in the refused list
  // below.
  EXPECT_EQ(cl->simulator.tcp_server->port, 0);
  ASSERT_TRUE(cl->simulator.tcp_client);
  EXPECT_EQ(cl->simulator.tcp_client->port, 9094);
  EXPECT_EQ(cl->simulator.tcp_client_from, "127.0.0.5");
  // Each --fault is kept as its own entry, and --faults is stored separately as a file path.
  EXPECT_EQ(cl->faults.size(), 2u);
  EXPECT_EQ(cl->faults_file->string(), "f.txt");
  EXPECT_EQ(cl->log_file->string(), "l.txt");
  EXPECT_EQ(cl->ready_file->string(), "r.txt");
  // No -L option was given, so no link is set up.
  EXPECT_FALSE(cl->link);

  PlcModel model;
  // parse_command_line has no model to change, so station settings reach a model only through this
  // call.
  apply_model_options(*cl, model);
  EXPECT_EQ(model.line_station(), 7);
  // --absent "3,4" marks exactly those two stations missing, and station 5 stays present.
  EXPECT_FALSE(model.station_present(3));
  EXPECT_FALSE(model.station_present(4));
  EXPECT_TRUE(model.station_present(5));
  // The first --status names station 2, so its model, version and extended values apply to that
  // station alone. Station 9 keeps the StationStatus defaults for those fields.
  EXPECT_EQ(model.status(2).model_code, 0x50);
  EXPECT_EQ(model.status(2).version, 0x160);
  EXPECT_FALSE(model.status(2).extended_commands);
  EXPECT_EQ(model.status(2).ext_kind, 10) << "a setting for every station reaches station 2 too";
  EXPECT_EQ(model.status(9).ext_kind, 10);
  EXPECT_EQ(model.status(9).model_code, StationStatus{}.model_code);
  // An --answer with no station= applies to every station, so its key 16 matches the command
  // 1600001 sent to station 9.
  EXPECT_EQ(model.answer(9, "1600001"), "0105");
  EXPECT_EQ(model.answer(4, "EX001601"), "9=A B") << "the data run to the end, '=' and blanks too";
  // The answer given with station=4 does not reach station 5.
  EXPECT_FALSE(model.answer(5, "EX001601"));
}

TEST(CommandLine, ReadsTheLinkOptionsAsTheCoreLibraryWritesThem) {
  // The single-dash options take their values joined to the letter, as in -C80. The link test's
  // -N2 yields slot-2, and here -N0 reads back as slot 1.
  auto cl = parse_command_line({"-L1", "-C80", "-S352", "-N0"});
  ASSERT_TRUE(cl.ok()) << cl.error().message;
  ASSERT_TRUE(cl->link);
  EXPECT_EQ(cl->link->slot, 1) << "slot 0 stands for slot 1";
  PlcModel model;
  apply_model_options(*cl, model);
  // -C and -S reach every station: model code 80 shows at station 1 and version 352 at station 64,
  // and the run-mode bit is set.
  EXPECT_EQ(model.status(1).model_code, 80);
  EXPECT_EQ(model.status(64).version, 352);
  EXPECT_TRUE(model.status(1).status1 & kRunModeBit);
}

TEST(CommandLine, ReadsTheImageDeviceAlone) {
  // --image-device is a complete front end by itself. No --pty is needed, and pty stays false.
  auto cl = parse_command_line({"--image-device", "127.0.0.1:0"});
  ASSERT_TRUE(cl.ok()) << cl.error().message;
  ASSERT_TRUE(cl->simulator.image_device);
  EXPECT_EQ(cl->simulator.image_device->host, "127.0.0.1");
  EXPECT_EQ(cl->simulator.image_device->port, 0);
  EXPECT_FALSE(cl->simulator.pty);
  EXPECT_NE(usage().find("--image-device"), std::string::npos);
}

TEST(CommandLine, ReadsTheModemAndItsDialAnswers) {
  // Each --dial is kept as a whole string in the order given. The refused list shows --dial fails
  // without --modem.
  auto cl = parse_command_line({"--pty", "--modem", "--dial", "busy number=0123", "--dial",
                                "connect=12 rings=2"});
  ASSERT_TRUE(cl.ok()) << cl.error().message;
  EXPECT_TRUE(cl->simulator.modem);
  EXPECT_EQ(cl->dial_answers,
            (std::vector<std::string>{"busy number=0123", "connect=12 rings=2"}));
  EXPECT_NE(usage().find("--modem"), std::string::npos);
}

TEST(CommandLine, ReadsTheLineTime) {
  auto plain = parse_command_line({"--pty"});
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain->simulator.line_time) << "bytes cross at once unless asked";

  // --line-time alone gives a ten-bit byte and zero turnaround.
  auto defaults = parse_command_line({"--pty", "--line-time"});
  ASSERT_TRUE(defaults.ok()) << defaults.error().message;
  ASSERT_TRUE(defaults->simulator.line_time);
  EXPECT_EQ(bits_per_byte(defaults->simulator.line_time->format), 10);
  EXPECT_EQ(defaults->simulator.line_time->turnaround_ms, 0u);

  // --line and --turnaround appear before --line-time, so the parser must check that dependency
  // after reading the whole list. The refused list shows that either one without --line-time
  // fails.
  auto cl = parse_command_line({"--pty", "--baud", "19200", "--line", "7E2", "--turnaround", "15",
                                "--line-time"});
  ASSERT_TRUE(cl.ok()) << cl.error().message;
  ASSERT_TRUE(cl->simulator.line_time);
  EXPECT_EQ(cl->simulator.line_time->format.data_bits, 7);
  EXPECT_EQ(cl->simulator.line_time->format.parity, platform::Parity::even);
  EXPECT_EQ(cl->simulator.line_time->format.stop_bits, 2);
  EXPECT_EQ(cl->simulator.line_time->turnaround_ms, 15u);
  EXPECT_NE(usage().find("--line-time"), std::string::npos);
}

TEST(CommandLine, ReadsTheUsbPort) {
  auto cl = parse_command_line({"--pty", "--usb"});
  ASSERT_TRUE(cl.ok()) << cl.error().message;
  EXPECT_TRUE(cl->simulator.usb);
  EXPECT_NE(usage().find("--usb"), std::string::npos);
}

TEST(CommandLine, ReadsTheScriptedPeer) {
  // An empty --respond is kept as its own entry. Escapes such as \x06 are stored unexpanded, yet a
  // bad escape like \xZZ is refused.
  auto cl = parse_command_line({"--pty", "--respond", "\\x06", "--respond", "", "--echo"});
  ASSERT_TRUE(cl.ok()) << cl.error().message;
  EXPECT_EQ(cl->responses, (std::vector<std::string>{"\\x06", ""}));
  EXPECT_TRUE(cl->echo);
  EXPECT_NE(usage().find("--respond"), std::string::npos);
}

TEST(CommandLine, ReadsTheCountedWord) {
  struct Case {
    const char* text;
    Area area;
    int address;
  };
  // Addresses from 0 up to at least 32764 are accepted. The refused list shows that a missing
  // number, an unknown area, six digits and a non-digit all fail.
  for (const Case& c : {Case{"DT0", Area::DT, 0}, Case{"LD5", Area::LD, 5}, Case{"FL32764", Area::FL, 32764},
                        Case{"SV3", Area::SV, 3}, Case{"EV10", Area::EV, 10}}) {
    auto cl = parse_command_line({"--pty", "--count", c.text});
    ASSERT_TRUE(cl.ok()) << cl.error().message;
    ASSERT_TRUE(cl->count) << c.text;
    EXPECT_EQ(cl->count->area, c.area) << c.text;
    EXPECT_EQ(cl->count->address, c.address) << c.text;
  }
  EXPECT_NE(usage().find("--count"), std::string::npos);
}

TEST(CommandLine, RefusesBadArgumentsWithAMessage) {
  // Most lists pair a valid front end with one bad value, so the failure can come only from that
  // value. Lists with no front end, such as the empty one or --baud alone, must fail too.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--pty", "--count"},
      {"--pty", "--count", "DT"},
      {"--pty", "--count", "R10"},
      {"--pty", "--count", "DT123456"},
      {"--pty", "--count", "DTx"},
      {"--baud", "9600"},
      {"--pty", "--baud"},
      {"--pty", "--baud", "fast"},
      {"--pty", "--bogus"},
      {"--tcp", "localhost"},
      {"--tcp", "127.0.0.1:70000"},
      {"--connect", "127.0.0.1:0"},
      {"--tcp", "127.0.0.1:0", "--from", "127.0.0.5"},
      {"--connect", "127.0.0.1:9000", "--from", "127.0.0.256"},
      {"--connect", "127.0.0.1:9000", "--from", "127.0.0"},
      {"--connect", "127.0.0.1:9000", "--from", "localhost"},
      {"--connect", "127.0.0.1:9000", "--from", "127..0.5"},
      {"--image-device"},
      {"--image-device", "127.0.0.1"},
      {"--image-device", "127.0.0.1:70000"},
      {"--pty", "--line-station", "65"},
      {"--pty", "--absent", "1,x"},
      {"--pty", "--status", "model=300"},
      {"--pty", "--status", "colour=1"},
      {"--pty", "--status", "station=1"},
      {"--pty", "--status", "station=0 model=1"},
      {"--pty", "--log", ""},
      {"--pty", "--answer", "=0105"},
      {"--pty", "--answer", "16"},
      {"--pty", "--answer", "station=65 16=01"},
      {"--pty", "--answer", "16=01\r"},
      {"-L0", "-C1", "-S1"},
      {"-N100"},
      {"-N1", "-C256"},
      {"-Nx"},
      {"--tcp", "127.0.0.1:0", "--modem"},
      {"--pty", "--dial", "busy"},
      {"--pty", "--modem", "--dial", "ring"},
      {"--pty", "--modem", "--dial"},
      {"--pty", "--respond", "\\xZZ"},
      {"--tcp", "127.0.0.1:0", "--respond", "A"},
      {"--pty", "--echo"},
      {"--tcp", "127.0.0.1:0", "--line-time"},
      {"--pty", "--line", "8N1"},
      {"--pty", "--turnaround", "5"},
      {"--pty", "--line-time", "--line", "9N1"},
      {"--pty", "--line-time", "--line"},
      {"--pty", "--line-time", "--turnaround", "-1"},
      {"--pty", "--line-time", "--turnaround", "60001"},
      {"--pty", "--line-time", "--turnaround", "soon"},
  };
  for (const auto& args : bad) {
    auto cl = parse_command_line(args);
    std::string joined;
    // The arguments joined with blanks label the case that did not fail.
    for (const auto& a : args) joined += a + " ";
    EXPECT_FALSE(cl.ok()) << joined;
    // error() is read only when parsing failed.
    if (!cl.ok()) {
      EXPECT_FALSE(cl.error().message.empty());
    }
  }
  // --help succeeds on its own with no front end, unlike the empty list.
  auto help = parse_command_line({"--help"});
  ASSERT_TRUE(help.ok());
  EXPECT_TRUE(help->help);
  EXPECT_NE(usage().find("--pty"), std::string::npos);
}

}  // namespace
}  // namespace plcsim
