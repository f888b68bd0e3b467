// What a unit that calls in asks for: three words it keeps in its request
// register (its data-logger unit number, the event relay to set written as
// a hexadecimal relay number, and 1 when it wants to stay connected), and
// the reception mode that decides how the call is served. Pure: the words
// come from outside and are checked here before anything is set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tavro {

// The reception mode of the Ethernet alarm reception.
namespace reception_mode {
inline constexpr std::int16_t kOff = 0;
inline constexpr std::int16_t kOneShot = 1;     // every call is served and let go
inline constexpr std::int16_t kKept = 2;        // every call stays connected
inline constexpr std::int16_t kUnitDecides = 3; // the request's keep word decides
}  // namespace reception_mode

// connected-by of a unit that called in.
namespace call_kind {
inline constexpr std::int16_t kOneShot = 3;
inline constexpr std::int16_t kKept = 4;
}  // namespace call_kind

inline constexpr int kRequestWords = 3;
// The request word names a relay in three hexadecimal digits at most.
inline constexpr std::int16_t kUnitRequestWordMax = 4095;
inline constexpr std::int16_t kUnitRequestLastEvent = 1599;

// The mode from the receive-port count and the reception and informing
// switches (1 = on).
std::int16_t alarm_reception_mode_of(int receive_ports, int reception, int informing);

// The event relay a request word names: its hexadecimal digits read as
// word-and-bit relay text ("12F" is relay 12 x 16 + 15). None for a word
// outside 0..4095, digits that are no relay text, or a relay beyond the
// event relays.
std::optional<std::int16_t> requested_event(std::int16_t word);

struct UnitRequest {
  std::int16_t unit = 0;      // the data-logger unit number (server mode)
  std::int16_t word = 0;      // the event word as the unit wrote it
  std::optional<std::int16_t> event;  // none: the request is refused
  std::int16_t kind = call_kind::kOneShot;
};

// The request of `words` (three) served in `mode` (1 to 3).
UnitRequest parse_unit_request(std::span<const std::int16_t> words, std::int16_t mode);

}  // namespace tavro
