// What the end-to-end tests and the benchmark set up around a caller: a
// private installation whose programs are the ones just built, and a COM
// port pointed at the simulator's pseudo-terminal.
#pragma once

#include <filesystem>
#include <string_view>

namespace e2e {

// A fresh install folder `dir` with links to the built manager program,
// the simulator program (with its models file) and their language
// folders and the message files of the data-collection programs,
// `settings` as its KELM_QORCOMM.INI and, when given, `plc_table`
// as its PLC table
// KELM_QorPlc.dat; PLCSUITE_INSTALL_DIR names it from now on (the programs
// started later inherit it).
void install_privately(const std::filesystem::path& dir, std::string_view settings,
                       std::string_view plc_table = {});

// COM `com` is `device` from now on (PLCSUITE_COM<n>).
void point_com_port(int com, const std::filesystem::path& device);

}  // namespace e2e
