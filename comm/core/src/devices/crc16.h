// CRC-16 with polynomial 0x1021, no reflection, no final XOR, from the
// initial value the path uses: 0xFFFF on the Ethernet path ("123456789"
// gives 0x29B1), 0 on the PHS link ("123456789" gives 0x31C3).
#pragma once

#include <cstdint>
#include <span>

namespace plclink {

inline constexpr std::uint16_t kCrcInitialEthernet = 0xFFFF;
inline constexpr std::uint16_t kCrcInitialPhs = 0;

std::uint16_t crc16(std::span<const std::uint8_t> data,
                    std::uint16_t initial = kCrcInitialEthernet);

}  // namespace plclink
