// The CRC of the Ethernet path: polynomial 0x1021, initial value 0xFFFF,
// no reflection, no final XOR ("123456789" gives 0x29B1).
#pragma once

#include <cstdint>
#include <span>

namespace plclink {

std::uint16_t crc16(std::span<const std::uint8_t> data);

}  // namespace plclink
