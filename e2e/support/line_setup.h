// What the end-to-end tests and the benchmark set up around a caller: a
// private installation whose manager program is the one just built, a COM
// port pointed at the simulator's pseudo-terminal, and the register
// commands they send through the command template.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "plclink/records.h"

namespace e2e {

using plclink::OpenRecord;

// A fresh install folder `dir` with links to the built manager program,
// the simulator program and their language folders, and `settings` as its KELM_QORCOMM.INI;
// PLCSUITE_INSTALL_DIR names it from now on (the manager started later
// inherits it).
void install_privately(const std::filesystem::path& dir, std::string_view settings);

// COM `com` is `device` from now on (PLCSUITE_COM<n>).
void point_com_port(int com, const std::filesystem::path& device);

// Data registers (DT) of a station: a write of at most 24 words and a read
// of at most 27, each one frame. Station 255 writes to every station and
// reads no reply. 0, -10028 (too many words), -10099 (a reply without the
// words asked for), the PLC's code negated, or the send's code.
int write_registers(OpenRecord& open, int station, int first,
                    std::span<const std::uint16_t> words);
int read_registers(OpenRecord& open, int station, int first, std::span<std::uint16_t> words);

}  // namespace e2e
