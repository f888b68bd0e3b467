/*
 * Prepares each modem test: short manager tick and idle times, a private install with `kSettings`,
 * the simulator started with COM1 pointed at its pseudo-terminal, COM2 to COM15 pointed at a
 * missing device, and a liveness token as the window. The helpers filter the simulator's frame
 * log.
 */
#include "modem_programs_fixture.h"

#include <cstdlib>

#include "private_install.h"
#include "testsupport/environment.h"

namespace modem_e2e {

void ModemProgramsTest::SetUp() {
  ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
  ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
  install_ = testsupport::make_temp_dir("install");
  e2e::install_privately(install_, kSettings);
  ASSERT_TRUE(sim_.start().ok());
  e2e::point_com_port(1, sim_.pty_path());
  for (int n = 2; n <= 15; ++n) {
    const std::string name = "PLCSUITE_COM" + std::to_string(n);
    ::setenv(name.c_str(), "/nonexistent/plcsuite-tty", 1);
  }
  auto token = platform::LivenessToken::create();
  ASSERT_TRUE(token);
  window_ = std::move(token.value());
}

std::vector<std::string> ModemProgramsTest::modem_heard() {
  std::vector<std::string> heard;
  for (const auto& e : sim_.frame_log().entries(plcsim::Direction::received)) {
    // Only received entries whose note begins with "modem" count.
    if (e.note.rfind("modem", 0) == 0) heard.push_back(e.text);
  }
  return heard;
}

bool ModemProgramsTest::modem_said(const std::string& word) {
  for (const auto& e : sim_.frame_log().entries(plcsim::Direction::sent)) {
    if (e.text.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace modem_e2e
