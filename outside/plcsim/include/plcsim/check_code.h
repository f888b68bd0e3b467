// The check code of the PLC text protocol: the exclusive-or of the covered
// characters, written as two upper-case hexadecimal digits. "**" in its place
// means "not computed" and passes every test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plcsim {

inline constexpr std::string_view kNoCheckCode = "**";

std::uint8_t check_code(std::string_view covered);

// "%02X" of the code.
std::string format_check_code(std::uint8_t code);

// Two hexadecimal digits (either case) to a value; nullopt for anything else.
std::optional<std::uint8_t> parse_check_code(std::string_view digits);

// True when `digits` is "**" or the code of `covered`.
bool check_code_matches(std::string_view covered, std::string_view digits);

// The framing a sender puts around a frame text: the check code and CR, or,
// for a text ending in "&", the code before the "&" and CR after it.
std::string add_check_code(std::string_view text);

}  // namespace plcsim
