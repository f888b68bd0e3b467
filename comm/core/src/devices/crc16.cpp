#include "devices/crc16.h"

namespace plclink {

std::uint16_t crc16(std::span<const std::uint8_t> data, std::uint16_t initial) {
  // The table-free form: one byte at a time, no lookup table.
  std::uint16_t crc = initial;
  for (const std::uint8_t byte : data) {
    crc = static_cast<std::uint16_t>((crc >> 8) | (crc << 8));
    crc ^= byte;
    crc ^= static_cast<std::uint16_t>((crc & 0xFF) >> 4);
    crc ^= static_cast<std::uint16_t>(crc << 12);
    crc ^= static_cast<std::uint16_t>((crc & 0xFF) << 5);
  }
  return crc;
}

}  // namespace plclink
