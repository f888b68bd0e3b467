/*
 * Starts the simulator program on a pseudo-terminal, points a COM port at it, and builds a
 * caller's task whose simulator a test can stop whole. StoppableSimulatorTask::start runs its
 * steps in order: it waits for COM1's manager from an earlier world to end, installs privately,
 * starts the simulator, creates a liveness token, opens the task and then starts it. Any step that
 * fails ends start with a text. close sends SIGCONT to the simulator and then closes the task, and
 * the destructor calls close.
 */
#include "simulator_on_com.h"

#include <signal.h>

#include <cstdlib>

#include "platform/clock.h"
#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "private_install.h"

namespace e2e {

platform::Result<plcsim::SimulatorProcess> simulator_on_com(const std::filesystem::path& install,
                                                            std::vector<std::string> args,
                                                            int com) {
  // The vector is taken by value, so putting "--pty" in front leaves the caller's arguments
  // untouched.
  args.insert(args.begin(), "--pty");
  auto sim = plcsim::SimulatorProcess::start(args, 10000, install / "plcsim");
  // The port is pointed only when the start succeeded; a failed Result is returned as it came.
  if (sim) point_com_port(com, sim->pty_path());
  return sim;
}

namespace {

// Polls the shared data's slot for the first COM manager every 5 ms, for at most 30 s. It returns
// true once the slot reads 0 and false on time-out.
bool com1_manager_gone() {
  constexpr std::uint32_t kEndMs = 30000;
  const std::uint32_t start = platform::tick_count();
  while (QorGetDataHandle(nullptr)->manager_windows[plclink::kManagerComFirst - 1] != 0) {
    if (platform::ticks_since(start) >= kEndMs) return false;
    platform::sleep_ms(5);
  }
  return true;
}

}  // namespace

StoppableSimulatorTask::~StoppableSimulatorTask() { close(); }

std::string StoppableSimulatorTask::start(
    const std::filesystem::path& install, std::string_view settings, std::string_view plc_table,
    std::vector<std::string> simulator_args,
    const std::function<void(plclink::OpenRecord&)>& before_start) {
  ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
  ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
  // The port's manager is this world's own: one that an earlier world of
  // the same process left would serve the task with that world's settings
  // (its re-sends, its time-out), so it ends first, soon after its last
  // task.
  if (!com1_manager_gone()) return "the manager of an earlier world is still running";
  // The private install comes first, so the settings and PLC table are in place before the
  // simulator and the task use them.
  install_privately(install, settings, plc_table);
  // The default COM 1 sets PLCSUITE_COM1, which close unsets again.
  auto sim = simulator_on_com(install, std::move(simulator_args));
  if (!sim) return "the simulator did not start: " + sim.error().message;
  sim_ = std::move(*sim);
  auto token = platform::LivenessToken::create();
  if (!token) return "no window for the task";
  token_ = std::move(token.value());
  if (const int opened = QorFileOpen(&record, "E2E"); opened != 0) {
    return "QorFileOpen gave " + std::to_string(opened);
  }
  // Runs between open and start, so whatever it changes in the record goes into QorStart.
  if (before_start) before_start(record);
  if (const int started = QorStart(token_->id(), &record); started != 0) {
    return "QorStart gave " + std::to_string(started);
  }
  return {};
}

int StoppableSimulatorTask::close() {
  // SIGCONT comes first, so a simulator stopped by stop_whole can answer while the task closes.
  // The pid check skips it when no simulator was started.
  if (sim_.process().pid() > 0) ::kill(sim_.process().pid(), SIGCONT);
  int result = 0;
  // A task_number of 0 means no open task. Resetting it makes a second close, such as the
  // destructor after an explicit close, return 0 without calling QorClose.
  if (record.task_number != 0) result = QorClose(&record);
  record.task_number = 0;
  ::unsetenv("PLCSUITE_COM1");
  return result;
}

}  // namespace e2e
