// What may be typed into the modem programs' edits: each edit takes what
// its field stores, and a telephone number only dial characters, so that a
// number dialled as "ATDT" + number can never carry a modem command.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace modem {

// Limits in bytes of the Japanese code page.
inline constexpr std::size_t kInitialCommandChars = 39;  // the core's ATINIT field
inline constexpr std::size_t kHangUpCommandChars = 39;   // ATEND
inline constexpr std::size_t kDialPrefixChars = 10;

inline constexpr std::string_view kDialCharacters = "0123456789*#,WPT!@- ";

// True when every character is a dial character (an empty number too).
bool is_dial_number(std::string_view number);

// True when the text fits `max_bytes` bytes of the Japanese code page
// (the edits take it as UTF-8 and the files hold it in the code page).
bool fits_field(std::string_view cp932_text, std::size_t max_bytes);

// Dial modes.
inline constexpr int kDialPulse = 0;
inline constexpr int kDialTone = 1;
inline constexpr int kDialOther = 2;

// The dial text: "ATDP" or "ATDT" (mode 0, 1) or the prefix (mode 2),
// followed directly by the number.
std::string dial_text(int dial_mode, std::string_view prefix, std::string_view number);

}  // namespace modem
