/*
 * Builds the settings text for the test program "E2E" and runs the fixture's lifecycle. SetUp
 * starts the simulator's TCP unit and the caller's liveness token. start or start_server_unit
 * installs the settings, then opens and starts the task. stop and TearDown close open tasks and
 * wait for the manager to end. last_manager_ carries the manager index from the start calls to
 * TearDown, so a case that never starts a task waits for nothing.
 */
#include "ethernet_fixture.h"

#include <cstdlib>

#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "plclink/transport.h"
#include "private_install.h"
#include "testsupport/environment.h"
#include "testsupport/ports.h"
#include "testsupport/wait.h"

namespace e2e_test {

using namespace plclink;

// CRLF-separated sections; PLC_PORT is the simulator's listening port, so a client-mode manager
// connects to sim_.
std::string ether_settings_text(std::uint16_t unit_port, const EtherSettings& s) {
  return "[SOFTNAME]\r\nE2E=15\r\n"
         "[IPUNIT_E2E]\r\nET_SETTING_TITLE=Press\r\nIPAUTO=0\r\nCOMP_IP=127.0.0.1\r\n"
         "COMP_PORT=0\r\nCOMP_STATION=64\r\nPLC_IP=127.0.0.1\r\nPLC_PORT=" +
         std::to_string(unit_port) + "\r\nPLC_STATION=1\r\nHEADER=" + std::to_string(s.header) +
         "\r\nIPUNIT_TIMEOUT=" + std::to_string(s.timeout_s) + "\r\nCONTIME=5\r\n"
         "[ETHERNETRETRY]\r\nRETRY=" + std::to_string(s.retry) + "\r\n";
}

void EthernetTaskTest::SetUp() {
  // The manager ends soon after its last task, so that each case starts
  // a manager of its own with the settings it asks for.
  ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
  ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
  plcsim::SimulatorOptions options;
  options.tcp_server = plcsim::TcpAddress{"127.0.0.1", 0};
  sim_ = std::make_unique<plcsim::Simulator>(options);
  ASSERT_TRUE(sim_->start().ok());
  auto token = platform::LivenessToken::create();
  ASSERT_TRUE(token);
  window_ = std::move(token.value());
}

void EthernetTaskTest::TearDown() {
  // A task_number of 0 marks a record never started, so only open tasks, second_ included, are
  // closed.
  for (OpenRecord* record : {&record_, &second_}) {
    if (record->task_number != 0) {
      EXPECT_EQ(QorClose(record), 0);
    }
  }
  manager_ended();
}

void EthernetTaskTest::start(const EtherSettings& settings) {
  e2e::install_privately(testsupport::make_temp_dir("install"),
                         ether_settings_text(sim_->tcp_port(), settings));
  ASSERT_EQ(QorFileOpen(&record_, "E2E"), 0);
  ASSERT_EQ(QorStart(window_->id(), &record_), 0);
  // The task must land on an Ethernet manager, whose index is at least kManagerEtherFirst.
  ASSERT_GE(int{record_.manager_index}, kManagerEtherFirst);
  last_manager_ = record_.manager_index;
  // Cleared so received() sees only frames sent after the task started.
  sim_->frame_log().clear();
}

void EthernetTaskTest::start_server_unit(std::unique_ptr<plcsim::Simulator>& unit,
                                         const EtherSettings& settings) {
  e2e::install_privately(testsupport::make_temp_dir("install"),
                         ether_settings_text(sim_->tcp_port(), settings));
  ASSERT_EQ(QorFileOpen(&record_, "E2E"), 0);
  const std::uint16_t computer_port = testsupport::free_port();
  ASSERT_NE(computer_port, 0);
  // Set after QorFileOpen and before QorStart, so the manager waits on computer_port instead of
  // connecting to sim_.
  record_.port_kind = kPortEthernetServer;
  record_.line_word2 = computer_port;
  ASSERT_EQ(QorStart(window_->id(), &record_), 0);
  last_manager_ = record_.manager_index;

  plcsim::SimulatorOptions options;
  options.tcp_client = plcsim::TcpAddress{"127.0.0.1", computer_port};
  unit = std::make_unique<plcsim::Simulator>(options);
  ASSERT_TRUE(unit->start().ok());
}

void EthernetTaskTest::stop() {
  // Taken before closing, so the wait names this task's manager.
  const int manager = record_.manager_index;
  if (record_.task_number != 0) {
    EXPECT_EQ(QorClose(&record_), 0);
  }
  manager_ended(manager);
}

void EthernetTaskTest::manager_ended(int manager) {
  if (manager == 0) manager = last_manager_;
  if (manager == 0) return;
  // Indexes count from 1: manager 3 is watched at manager_windows[2] until that slot drops to 0.
  EXPECT_TRUE(testsupport::eventually(
      [&] { return QorGetDataHandle(nullptr)->manager_windows[manager - 1] == 0; }));
}

std::vector<plcsim::LogEntry> EthernetTaskTest::received() {
  return sim_->frame_log().entries(plcsim::Direction::received);
}

}  // namespace e2e_test
