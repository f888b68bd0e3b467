// The two calls commonlib makes into the core library plclink.
//
// PENDING(plclink): the result texts and the task settings reader land in
// plclink with later merges. Until then these report "not available" (an
// empty text, no port kind); once they land, plclink_seam.cpp calls them
// directly and nothing else in commonlib changes.
#pragma once

#include <optional>
#include <string>

namespace commonlib {

// PENDING(plclink): the port kinds come from the core library's codes once
// it has landed.
namespace port_kind {
inline constexpr int kSerial = 1;
inline constexpr int kHBoard = 2;
inline constexpr int kPBoard = 3;
inline constexpr int kEthernet = 5;
inline constexpr int kModem = 6;
inline constexpr int kUsb = 10;
}  // namespace port_kind

// The text of a communication result code, in the language recorded by the
// core library; empty when it has none.
std::string result_code_text(int code);

// The port kind of the communication settings of a program key ("TAVRO"
// for the main program); nullopt when the settings cannot be loaded.
std::optional<int> program_port_kind(const char* program_key);

}  // namespace commonlib
