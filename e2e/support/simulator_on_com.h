// The simulator program as a process of its own on a pseudo-terminal, made
// a COM port: a process, so that a test can stop it whole (whole_stop.h)
// as a PLC that has gone silent.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/endpoint.h"
#include "platform/result.h"
#include "plclink/records.h"
#include "plcsim/simulator_process.h"

namespace e2e {

// The simulator of the install folder `install` with "--pty" and `args`,
// COM `com` from now on (PLCSUITE_COM<n>).
platform::Result<plcsim::SimulatorProcess> simulator_on_com(const std::filesystem::path& install,
                                                            std::vector<std::string> args = {},
                                                            int com = 1);

// A caller's task on COM1 of a private install (`install`, with `settings`
// and `plc_table`), the simulator program behind it as above: a world
// whose line a test can silence whole and let go on. The managers check
// their clients often and end soon once idle.
class StoppableSimulatorTask {
 public:
  StoppableSimulatorTask() = default;
  StoppableSimulatorTask(const StoppableSimulatorTask&) = delete;
  StoppableSimulatorTask& operator=(const StoppableSimulatorTask&) = delete;
  // Lets the simulator go on and closes the task when it is still open.
  ~StoppableSimulatorTask();

  // Sets the world up and opens the task of program "E2E" over a window
  // of its own, once COM1's manager of an earlier world has ended;
  // `before_start` may change the record the settings filled before the
  // task starts. What failed, or an empty text.
  std::string start(const std::filesystem::path& install, std::string_view settings,
                    std::string_view plc_table, std::vector<std::string> simulator_args = {},
                    const std::function<void(plclink::OpenRecord&)>& before_start = {});
  // Lets the simulator go on (it may be stopped) and closes the task: the
  // close's result.
  int close();

  plcsim::SimulatorProcess& simulator() { return sim_; }
  int simulator_pid() { return sim_.process().pid(); }

  plclink::OpenRecord record{};

 private:
  plcsim::SimulatorProcess sim_;
  std::unique_ptr<platform::LivenessToken> token_;
};

}  // namespace e2e
