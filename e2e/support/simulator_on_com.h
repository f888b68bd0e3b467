// The simulator program as a process of its own on a pseudo-terminal, made
// a COM port: a process, so that a test can stop it whole (whole_stop.h)
// as a PLC that has gone silent.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"
#include "plcsim/simulator_process.h"

namespace e2e {

// The simulator of the install folder `install` with "--pty" and `args`,
// COM `com` from now on (PLCSUITE_COM<n>).
platform::Result<plcsim::SimulatorProcess> simulator_on_com(const std::filesystem::path& install,
                                                            std::vector<std::string> args = {},
                                                            int com = 1);

}  // namespace e2e
