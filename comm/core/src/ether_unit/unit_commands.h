// The Ethernet-unit commands: frame texts and reply decoders (pure), and
// the bodies of the exports.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "plclink/ether_unit.h"

namespace plclink {

// "<" and the unit's station text, or nullopt for a station that has none.
std::optional<std::string> unit_frame_head(int station);

// The "#ETWD" frame for `count` bytes: as many as fit, with the count field
// saying how many went in (`sent`). Empty for a field that does not fit.
std::string etwd_frame(int station, char space, int address, std::span<const std::uint8_t> data,
                       int& sent);

// Fields of the replies ("$ET.." as the reply area holds it).
std::optional<std::int32_t> unit_reply_value(std::string_view reply);  // characters 5-10
// The data pairs from character 11 up to the check code, at most `most`.
std::optional<std::string> unit_reply_data(std::string_view reply, std::size_t most);

struct UnitStatus {
  std::uint8_t s1;
  std::int16_t s2;
  std::int32_t s3, s4;
  std::uint8_t s5, s6;
};
std::optional<UnitStatus> decode_unit_status(std::string_view reply);

// The bodies: `text` is the whole frame; `decode(reply)` runs on a reply
// that rule T passed.
int unit_abort(OpenRecord& open, int station);
int unit_fw(OpenRecord& open, int station);
int unit_read(OpenRecord& open, int station, char space, int address, int count,
              unsigned char* buffer, std::int32_t* read, std::int32_t* value);
int unit_status(OpenRecord& open, int station, UnitStatus& out);
int unit_write(OpenRecord& open, int station, char space, int address, int count,
               const unsigned char* data, std::int32_t* sent, std::int32_t* value);

}  // namespace plclink
