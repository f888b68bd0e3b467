/*
 * Turns the reception switches into a mode, and a caller's three request words into the unit, the
 * event it names and whether the call is kept.
 */
#include "alarm/unit_request.h"

#include <cstdio>

#include "commonlib/device_address.h"

namespace tavro {

std::int16_t alarm_reception_mode_of(int receive_ports, int reception, int informing) {
  // Off without receive ports or with both switches off; reception alone gives kept, informing
  // alone one-shot, both let the unit decide.
  if (receive_ports <= 0 || (reception != 1 && informing != 1)) return reception_mode::kOff;
  if (informing != 1) return reception_mode::kKept;
  if (reception != 1) return reception_mode::kOneShot;
  return reception_mode::kUnitDecides;
}

std::optional<std::int16_t> requested_event(std::int16_t word) {
  if (word < 0 || word > kUnitRequestWordMax) return std::nullopt;
  char hex[8];
  // The word's hexadecimal digits (303 prints "12F") go to commonlib's number parser; a negative
  // result or one past the last event is refused.
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(word));
  const std::int32_t event = commonlib_K_get_num16(hex);
  if (event < 0 || event > kUnitRequestLastEvent) return std::nullopt;
  return static_cast<std::int16_t>(event);
}

UnitRequest parse_unit_request(std::span<const std::int16_t> words, std::int16_t mode) {
  UnitRequest request;
  // Fewer than three words leave the defaults: unit 0, no event (refused), one-shot.
  if (words.size() < static_cast<std::size_t>(kRequestWords)) return request;
  request.unit = words[0];
  request.word = words[1];
  request.event = requested_event(words[1]);
  // Only exactly 1 asks to stay, and only in unit-decides mode.
  const bool keep = words[2] == 1;
  if (mode == reception_mode::kKept || (mode == reception_mode::kUnitDecides && keep)) {
    request.kind = call_kind::kKept;
  }
  return request;
}

}  // namespace tavro
