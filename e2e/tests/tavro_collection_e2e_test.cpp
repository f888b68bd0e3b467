// TAVRO's collection in this process on the real plctools, the manager and
// the simulator on a pseudo-terminal: a pass over word cells sends as many
// frames as reading each run of the cells' registers with one call of the
// command library (traffic per block, not per cell).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "collection_run.h"
#include "plccmd/word_commands.h"
#include "plclink/codes.h"
#include "plcsim/simulator.h"
#include "private_install.h"
#include "testsupport/environment.h"

namespace {

constexpr int kCells = 64;
constexpr std::int16_t kStation = 1;
constexpr std::int16_t kNoBank = -1;
constexpr std::int16_t kNoProgress = 0;

std::size_t requests(plcsim::Simulator& sim) { return sim.frame_log().entries(plcsim::Direction::received).size(); }

TEST(TavroCollection, APassSendsTheFramesOfOneReadPerRunOfRegisters) {
  ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
  ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
  plcsim::SimulatorOptions options;
  options.pty = true;
  plcsim::Simulator sim(options);
  const auto install = testsupport::make_temp_dir("install");
  e2e::install_privately(install, "");
  ASSERT_TRUE(sim.start().ok());
  e2e::point_com_port(1, sim.pty_path());

  struct Case {
    const char* name;
    bool consecutive;
    std::size_t frames;
  };
  for (const Case c : {Case{"64 consecutive registers", true, 3}, Case{"runs of 8 with gaps of 8", false, 8}}) {
    SCOPED_TRACE(c.name);
    const std::vector<int> registers = e2e::cell_registers(kCells, c.consecutive);
    std::string why;
    auto run = e2e::CollectionRun::start(install, testsupport::make_temp_dir("work"), registers, why);
    ASSERT_TRUE(run) << why;
    ASSERT_TRUE(run->pass());

    std::size_t before = requests(sim);
    ASSERT_TRUE(run->pass());
    const std::size_t collected = requests(sim) - before;

    before = requests(sim);
    std::vector<std::int16_t> buffer(kCells);
    for (const auto& [first, count] : e2e::runs_of(registers)) {
      ASSERT_EQ(QorReadNew(&run->task(), kStation, plclink::kDeviceDT, static_cast<std::int16_t>(first), kNoBank,
                           static_cast<std::int16_t>(count), buffer.data(), kNoProgress),
                0);
    }
    const std::size_t direct = requests(sim) - before;
    EXPECT_EQ(collected, direct);
    EXPECT_EQ(collected, c.frames);
  }
}

}  // namespace
