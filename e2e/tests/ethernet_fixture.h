// A caller's task on an Ethernet unit: the core library starts an Ethernet
// manager, which connects to the bundled simulator's TCP unit (client
// mode) or takes the unit that connects to it (server mode). Each case
// installs its own settings and starts a manager of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/endpoint.h"
#include "plclink/records.h"
#include "plcsim/simulator.h"

namespace e2e_test {

// The unit's station; the computer is station 64.
inline constexpr int kUnitStation = 1;

struct EtherSettings {
  int header = 1;     // 1: the unit header in front of each frame; 2: none
  int retry = 5;      // [ETHERNETRETRY] RETRY: 0 leaves one try, else three
  int timeout_s = 1;  // IPUNIT_TIMEOUT, the wait for a whole reply
};

// The caller's program "E2E" on an Ethernet unit at 127.0.0.1:`unit_port`,
// from any own port, stations 64 (computer) and 1 (unit).
std::string ether_settings_text(std::uint16_t unit_port, const EtherSettings& settings);

class EthernetTaskTest : public ::testing::Test {
 protected:
  // A simulator with its TCP unit (for client mode) and the caller's window.
  void SetUp() override;
  // Closes the tasks still open and waits for the last manager to end.
  void TearDown() override;

  // Installs the settings and starts the task on an Ethernet manager that
  // connects to the simulator's unit; the frame log starts empty.
  void start(const EtherSettings& settings = {});
  // Starts the task in server mode (no port code gives it: the record is
  // set so) on a free computer port, and `unit`, a simulator whose unit
  // connects to it. The unit's connection is not taken yet.
  void start_server_unit(std::unique_ptr<plcsim::Simulator>& unit,
                         const EtherSettings& settings = {});
  // Closes the task and waits until its manager has ended.
  void stop();
  void manager_ended(int manager = 0);

  std::vector<plcsim::LogEntry> received();

  std::unique_ptr<plcsim::Simulator> sim_;
  std::unique_ptr<platform::LivenessToken> window_;
  plclink::OpenRecord record_{};
  plclink::OpenRecord second_{};
  // The manager of the last task started or asked: the one TearDown waits for.
  int last_manager_ = 0;
};

}  // namespace e2e_test
