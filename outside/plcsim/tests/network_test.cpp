// The network of PLCs: its text, and frames that reach the PLC the line's
// route leads to, level by level.
#include <gtest/gtest.h>

#include <string>

#include <filesystem>
#include <fstream>

#include "line_client.h"
#include "pc_side.h"
#include "plcsim/channel.h"
#include "plcsim/network.h"
#include "plcsim/simulator_process.h"
#include "testsupport/environment.h"

namespace plcsim {
namespace {

using plcsim_test::pc_frame;

// Three levels below the PLC on the line: network A (stations 1, 2, 3),
// B behind a2 (1, 5), C behind b5 (1, 7); W a network chosen by "#0C".
constexpr const char* kThreeLevels = R"(# a test network
plc top
unit top 2 A 1
unit top 0 W 1
unit top 8
unit top 1
plc a2
unit a2 2 A 2 state=02
unit a2 2 B 1
plc a3
unit a3 2 A 3
plc b5
unit b5 2 B 5
unit b5 2 C 1
plc c7 station=9
unit c7 2 C 7 status=80
line top
)";

TEST(NetworkText, ReadsPlcsUnitsAndTheLine) {
  auto plan = parse_network_text(kThreeLevels);
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  ASSERT_EQ(plan->plcs.size(), 5u);
  EXPECT_EQ(plan->plcs[4].model_station, 9);
  EXPECT_EQ(plan->plcs[3].model_station, 4);
  const auto& top = plan->plcs[0].units;
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(top[1].position, 2);
  EXPECT_EQ(top[2].position, 0);  // an empty position has no number
  EXPECT_EQ(top[3].position, 3);
  EXPECT_EQ(plan->plcs[1].units[0].state, 2);
  EXPECT_EQ(plan->plcs[4].units[0].status, 0x80);
  EXPECT_EQ(plan->line_plc, 0);
  EXPECT_EQ(plan->line_position, 0);
  auto attached = parse_network_text("plc x\nunit x 2 N 4\nline x 1\n");
  ASSERT_TRUE(attached.ok());
  EXPECT_EQ(attached->line_position, 1);
}

TEST(NetworkText, RefusesWhatCannotBeANetwork) {
  const char* bad[] = {
      "",                                       // no PLC
      "plc a\nplc a\n",                          // a name twice
      "plc a station=65\n",
      "plc a station=1\nplc b station=1\n",      // one model station twice
      "unit a 2 N 1\n",                          // a unit of no PLC
      "plc a\nunit a 22 N 1\n",                  // a kind of two digits
      "plc a\nunit a 2 N\n",                     // a network without station
      "plc a\nunit a 2 N 65\n",
      "plc a\nunit a 2 N 1\nunit a 2 N 2\n",     // two units of one PLC on N
      "plc a\nunit a 2 N 1\nplc b\nunit b 2 N 1\n",  // a station twice on N
      "plc a\nunit a 2 N 1 speed=3\n",
      "plc a\nline b\n",
      "plc a\nunit a 1\nline a 1\n",             // the line's unit joins nothing
      "plc a\nline a\nline a\n",
      "router a\n",
  };
  for (const char* text : bad) EXPECT_FALSE(parse_network_text(text).ok()) << text;
}

class NetworkChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { use(kThreeLevels); }
  void use(const char* text) {
    auto plan = parse_network_text(text);
    ASSERT_TRUE(plan.ok()) << plan.error().message;
    model.set_network(*plan);
  }
  // The reply without check code and CR ("" when unanswered).
  std::string ask(std::string_view text) {
    const std::string wire = channel.handle(pc_frame(text)).wire;
    return wire.size() >= 3 ? wire.substr(0, wire.size() - 3) : wire;
  }

  PlcModel model;
  FaultScript faults;
  FrameLog log;
  Channel channel{model, faults, log, 1};
};

TEST_F(NetworkChannelTest, RoutesLeadFrameByFrameDownTheLevels) {
  // State, the map of stations 1-3, then 26 status bytes (the unit's station first).
  const std::string kMapOfA = "%01$MH" "00" "0700000000000000" "01" + std::string(50, '0');
  const struct {
    const char* frame;
    std::string reply;
  } steps[] = {
      {"%EE#34", "%EE$340400201001800100"},         // the line PLC, reached at its CPU
      {"%02#34", ""},                               // no route: no network
      {"%EE#LC0108050000", "%EE$LC"},               // probe to network A
      {"%01#MH000600", kMapOfA},
      {"%02#LA", "%02$LA0200000002000000"},
      {"%02#34", "%02$340201202201"},               // a2, reached through its unit 1
      {"%EE#LC0103050001" "0202", "%EE$LC"},        // through a2's unit 2 to B
      {"%05#34", "%05$340201205201"},
      {"%02#34", ""},                               // a2 is not on B as 2
      {"%EE#LC0103050002" "0205" "0202", "%EE$LC"}, // and through b5's unit 2 to C
      {"%07#LA", "%07$LA0000000007008000"},         // c7's status byte
      {"%07#34", "%07$340101207"},
      {"%EE#0C02", "%EE$0C"},                       // the W/P unit's network: top alone
      {"%01#34", "%01$340402201001800100"},         // reached through its unit 2
      {"%02#34", ""},
      {"%EE#LC0000000000", "%EE$LC"},               // the route cleared
      {"%01#34", ""},
  };
  for (const auto& step : steps) EXPECT_EQ(ask(step.frame), step.reply) << step.frame;
}

TEST_F(NetworkChannelTest, AStationTakenOutLeavesTheMapAndCutsTheRoute) {
  model.set_station_present(4, false);  // b5
  EXPECT_EQ(ask("%EE#LC0103050001" "0202"), "%EE$LC");
  EXPECT_EQ(ask("%01#MH000200").substr(8, 2), "01");  // only a2's unit on B is left
  EXPECT_EQ(ask("%05#34"), "");
  EXPECT_EQ(ask("%EE#LC0103050002" "0205" "0202"), "%EE$LC");
  EXPECT_EQ(ask("%07#34"), "") << "the route passes a station that is gone";
}

TEST_F(NetworkChannelTest, ALineOnALinkUnitStartsOnItsNetwork) {
  use("plc top\nunit top 1\nunit top 2 A 4\nplc a2\nunit a2 2 A 2\nunit a2 2 B 6\n"
      "plc b3\nunit b3 2 B 3\nline top 2\n");
  const struct {
    const char* frame;
    const char* reply;
  } steps[] = {
      {"%EE#34", "%EE$340202100204"},  // arrived through unit 2
      {"%AA#LA", "%AA$LA0000000004000000"},
      {"%02#34", "%02$340201202206"},  // no route: the attached unit's network
      {"%AA#LC0003070001" "0202", "%AA$LC"},
      {"%03#34", "%03$340101203"},
      {"%AA#LC0003070000", "%AA$LC"},
      {"%03#34", ""},
  };
  for (const auto& step : steps) EXPECT_EQ(ask(step.frame), step.reply) << step.frame;
  use(kThreeLevels);
  EXPECT_EQ(ask("%AA#LA"), "") << "a line on the CPU port has no unit to answer";
}

TEST(NetworkProcess, ThePlcsimProgramReadsItsNetworkFile) {
  const std::filesystem::path dir = testsupport::make_temp_dir("network");
  const std::filesystem::path good = dir / "three_levels.txt";
  const std::filesystem::path bad = dir / "bad.txt";
  std::ofstream(good) << kThreeLevels;
  std::ofstream(bad) << "plc a\nunit b 2 N 1\n";
  auto sim = SimulatorProcess::start({"--pty", "--network", good.string()});
  ASSERT_TRUE(sim.ok()) << sim.error().message;
  plcsim_test::LineClient line(plcsim_test::open_serial(sim->pty_path()));
  auto routed = line.ask("%EE#LC0103050001" "0202");
  ASSERT_TRUE(routed);
  EXPECT_EQ(routed->substr(0, 6), "%EE$LC");
  auto table = line.ask("%05#34");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->substr(0, 16), "%05$340201205201");
  sim->stop();
  auto refused = SimulatorProcess::start({"--pty", "--network", bad.string()});
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("ended"), std::string::npos) << refused.error().message;
}

}  // namespace
}  // namespace plcsim
