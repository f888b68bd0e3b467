/*
 * Starts the two back ends the typed tool tests run over. The core one shortens the manager's tick
 * and idle times, installs settings privately, starts the simulator, points COM1 at its
 * pseudo-terminal and takes a liveness token's id as the window. Both hand their tools a sleep
 * callback that logs each wait and then runs on_sleep.
 */
#include "plctools_backends.h"

#include "e2e_fixture.h"
#include "plclink/task_lifecycle.h"
#include "private_install.h"
#include "testsupport/environment.h"

namespace e2e_test {

plcsim::SimulatorOptions CoreBackend::pty_only_options() { return pty_only(); }

void CoreBackend::start() {
  ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
  ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
  e2e::install_privately(testsupport::make_temp_dir("install"), kSettings, kPlcTable);
  ASSERT_TRUE(sim_.start().ok());
  e2e::point_com_port(1, sim_.pty_path());
  auto token = platform::LivenessToken::create();
  ASSERT_TRUE(token);
  window_ = std::move(token.value());
  tools_ = plctools::make_core_tools([this](std::uint32_t ms) {
    sleeps_.push_back(ms);
    if (on_sleep) on_sleep();
  });
}

void CoreBackend::stop() {}

plclink::OpenRecord CoreBackend::record() {
  plclink::OpenRecord record{};
  EXPECT_EQ(QorFileOpen(&record, "E2E"), 0);
  return record;
}

std::size_t CoreBackend::frames() {
  // Counts only frames the simulator received, so a difference taken across one call gives the
  // frames that call sent.
  return sim_.frame_log().entries(plcsim::Direction::received).size();
}

void MemoryBackend::start() {
  tools_ = std::make_unique<plctools::MemoryTools>(
      model_, [this](std::uint32_t ms) {
    sleeps_.push_back(ms);
    if (on_sleep) on_sleep();
  });
}

}  // namespace e2e_test
