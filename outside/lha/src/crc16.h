// The CRC of LHA archives: 16 bits, polynomial 0x8005 taken bit-reversed
// (0xA001), starting from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lha {

std::uint16_t crc16_update(std::uint16_t crc, std::span<const std::uint8_t> bytes);

}  // namespace lha
