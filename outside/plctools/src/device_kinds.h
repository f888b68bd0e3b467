// Which DeviceKinds are words and which are contacts of a PLC, and the word
// form of the relays.
#pragma once

#include <cstdint>

namespace plctools {

// Kinds read and written as 16-bit words: SV, EV, LD, dt, DT, FL, IX and
// the relays as words (30-34).
bool is_word_kind(int kind);
// Kinds read and written as single contacts: L, R, Y, X, special R, T, C,
// P, E.
bool is_contact_kind(int kind);
// Relays L, R, Y, X (0-3) as words: 30-33; -1 for any other kind.
int word_form(int kind);
// The work block's command code of a word read or write of `kind`.
std::int16_t word_command(int kind, bool write);

inline constexpr int kContactNumberMax = 32767;
inline constexpr int kWordNumberMax = 32767;

}  // namespace plctools
