// The calls commonlib makes into the core library plclink, kept in one place.
#pragma once

#include <optional>
#include <string>

#include "plclink/codes.h"

namespace commonlib {

namespace port_kind {
inline constexpr int kSerial = plclink::kPortSerial;
inline constexpr int kHBoard = plclink::kPortBoardH;
inline constexpr int kPBoard = plclink::kPortBoardP;
inline constexpr int kEthernet = plclink::kPortEthernet;
inline constexpr int kModem = plclink::kPortModem;
inline constexpr int kUsb = plclink::kPortUsb;
}  // namespace port_kind

// The text of a communication result code, in the language recorded by the
// core library; empty when it has none.
std::string result_code_text(int code);

// The port kind of the communication settings of a program key ("TAVRO"
// for the main program); nullopt when the settings cannot be loaded.
std::optional<int> program_port_kind(const char* program_key);

}  // namespace commonlib
