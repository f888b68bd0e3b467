// The modem programs against the real manager program and the simulator's
// AT modem on a pseudo-terminal (COM1): a private install whose settings
// file names COM1's modem, and the simulator's record of what the modem
// heard.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/endpoint.h"
#include "plcsim/simulator.h"

namespace modem_e2e {

// The modem answers in words; its escape needs half a second of quiet
// around it (five times the manager's pause between the escape characters,
// so that a loaded machine stretching that pause still escapes); a
// pseudo-terminal has no RTS.
inline constexpr const char* kSettings =
    "[SOFTNAME]\r\nQORMODEM=501\r\nE2E=501\r\n"
    "[MODEM1]\r\nDIALMODE=1\r\nATINIT=ATE0V1S0=0S12=25\r\nATEND=ATS0=0\r\n"
    "PLCOUT=3\r\nMODEMOUT=30\r\nRTSCTL=0\r\n"
    "[INTERVAL]\r\nRETRY=1\r\nRETRYTIME=1\r\n";

class ModemProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // What the modem heard, in order.
  std::vector<std::string> modem_heard();
  // True once the modem has said `word` (such as "NO CARRIER").
  bool modem_said(const std::string& word);
  std::filesystem::path install_dir() const { return install_; }

  plcsim::Simulator sim_{[] {
    plcsim::SimulatorOptions options;
    options.pty = true;
    options.modem = true;
    return options;
  }()};
  std::unique_ptr<platform::LivenessToken> window_;
  std::filesystem::path install_;
};

}  // namespace modem_e2e
