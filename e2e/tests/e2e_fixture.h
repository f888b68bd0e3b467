// A caller's task on COM1, served by the manager program that the task
// start runs, with the bundled simulator on the other end of the line.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/endpoint.h"
#include "plclink/records.h"
#include "plcsim/simulator.h"

namespace e2e_test {

// The settings of the caller's program "E2E": COM1, replies waited for one
// second, one re-send waiting one second, a short pause after frames to
// every station.
extern const char* const kSettings;

// The PLC table of the installation: the standard model, which takes no
// extended commands, two models that do, one of them with the extended
// status read, and a model that takes the repeat request ("#RQ").
extern const char* const kPlcTable;
inline constexpr std::uint8_t kModelStandard = 0x40;
inline constexpr std::uint8_t kModelWithExtendedCommands = 0x52;
inline constexpr std::uint8_t kModelWithExtendedStatus = 0x70;
inline constexpr std::uint8_t kModelWithRepeatRequest = 0x60;

plcsim::SimulatorOptions pty_only();

// Sends one request of `kind` for the record's task to its manager as the
// core library does (for kinds no export sends on this line); the
// manager's result.
int send_task_request(plclink::OpenRecord& record, std::uint32_t kind,
                      plclink::RequestRecord& request);
// A request of the record's task to `station` carrying `data`, its length
// word set.
std::unique_ptr<plclink::RequestRecord> task_request(const plclink::OpenRecord& record,
                                                     std::string_view data, std::uint16_t flags = 0,
                                                     int station = 1);

class EndToEndTest : public ::testing::Test {
 protected:
  explicit EndToEndTest(plcsim::SimulatorOptions options = pty_only()) : sim_(std::move(options)) {}
  void SetUp() override;
  void TearDown() override;

  // The frames of a command (by the start of its text after "#") that
  // reached the simulator, re-sends included, and the answers it sent.
  std::vector<std::string> frames_received(std::string_view command);
  std::size_t answers_sent();
  // Every frame that reached the simulator, in order, without its check
  // code and CR.
  std::vector<std::string> requests();

  // Sends one request of `kind` for the task as the core library does
  // (for kinds no export sends on this line); the manager's result.
  int send_request(std::uint32_t kind, plclink::RequestRecord& request);
  // A request of the task to `station` carrying `data`.
  std::unique_ptr<plclink::RequestRecord> request_of(std::string_view data, std::uint16_t flags = 0,
                                                     int station = 1);

  plcsim::Simulator sim_;
  std::unique_ptr<platform::LivenessToken> window_;
  plclink::OpenRecord record_{};
};

}  // namespace e2e_test
